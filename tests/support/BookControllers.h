#pragma once
// Animator controllers for the small books the tests write: the next-page
// button's throb, kept still, and a page turn of a quarter of a second either
// way, under the state and parameter names the book uses.
namespace pb::test {

inline constexpr const char* STILL_THROB_CONTROLLER = R"({
  "parameters": [{"name": "bThrob", "type": "bool", "default": false}],
  "layers": [{"name": "Base", "default": "Still", "states": [{"name": "Still", "clip": "Still"}]}],
  "clips": {"Still": {"length": 1, "loop": true, "curves": []}}})";

inline constexpr const char* QUARTER_SECOND_TURN_CONTROLLER = R"({
  "parameters": [{"name": "TurnForwards", "type": "trigger"}, {"name": "TurnBackwards", "type": "trigger"}],
  "layers": [{"name": "Base", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Rest"}, {"name": "Turn Page Forwards", "clip": "Turn"},
               {"name": "Turn Page Backwards", "clip": "Turn"}],
    "transitions": [
      {"from": "Idle", "to": "Turn Page Forwards", "duration": 0, "conditions": [{"trigger": "TurnForwards"}]},
      {"from": "Idle", "to": "Turn Page Backwards", "duration": 0, "conditions": [{"trigger": "TurnBackwards"}]},
      {"from": "Turn Page Forwards", "to": "Idle", "exitTime": 1.0, "duration": 0},
      {"from": "Turn Page Backwards", "to": "Idle", "exitTime": 1.0, "duration": 0}]}],
  "clips": {"Rest": {"length": 1, "loop": true, "curves": []},
            "Turn": {"length": 0.25, "loop": false, "curves": []}}})";

} // namespace pb::test
