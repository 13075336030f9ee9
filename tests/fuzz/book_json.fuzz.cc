// Arbitrary bytes as a content folder's book.json.
#include "FuzzTarget.h"
#include "platform/app/BookManifest.h"
#include <string>
#include <string_view>

PB_FUZZ_TARGET(book_json) {
    std::string error;
    if (pb::BookManifest::Parse(std::string_view(reinterpret_cast<const char*>(data), size), error))
        (void)pb::BookManifest::Setting("productSite");
}
