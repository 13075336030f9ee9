#pragma once
// The "did you mean" of content messages: the known name nearest to a
// mistyped one, when it is near enough to be what the author meant.
//
//   std::string hint = NearestName("m_PageImag", {"m_PageImage", "m_JigsawImage"});
//   // hint == "m_PageImage"; DidYouMean(hint) == " (did you mean \"m_PageImage\"?)"
#include <string>
#include <string_view>
#include <vector>

namespace pb {

// The candidate with the fewest edits (insert, delete, replace, swap of two
// neighbours; a change of case alone costs nothing), or "" when even the
// nearest needs more than a third of the word's letters changed.
std::string NearestName(std::string_view word, const std::vector<std::string>& candidates);
// " (did you mean \"X\"?)", or "" for no suggestion.
std::string DidYouMean(const std::string& suggestion);

} // namespace pb
