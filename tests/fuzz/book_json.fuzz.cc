// Arbitrary bytes as a content folder's book.json, with every section the
// book reads from it (its page list among them).
#include "FuzzTarget.h"
#include "platform/app/BookManifest.h"
#include <string_view>

PB_FUZZ_TARGET(book_json) {
    pb::ContentErrors errors;
    if (pb::BookManifest::Parse(std::string_view(reinterpret_cast<const char*>(data), size), errors))
        (void)pb::BookManifest::Setting("productSite");
}
