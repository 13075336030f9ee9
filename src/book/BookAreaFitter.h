#pragma once
#include "platform/core/Behaviour.h"

namespace pb {

class Canvas;

// Keeps a screen canvas of 16 x 9 layout units over the book's area: the
// canvas scales by width on screens narrower than 16:9 and by height on
// wider ones, so that a 16 x 9 rectangle centred in it covers exactly the
// letterboxed book.
class BookAreaFitter : public Behaviour {
public:
    static void Reflect(TypeBuilder<BookAreaFitter>& t);
    void Awake() override;
    void Update() override;

private:
    void Fit();
};

} // namespace pb
