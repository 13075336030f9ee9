#pragma once
// Whether a web address from a book's files may be opened in the browser:
//
//   std::string why;
//   if (!WebAddress::IsOpenable("https://example.org/books", why)) Report(why);
//
// A book's files are outside input, and the system's opener also starts
// local files, programs' own schemes and whatever a desktop has a handler
// for. Only an ordinary web page passes: an absolute http or https address
// with a host, no user name or password, no control or white-space character
// (nor a backslash, which parsers read differently), at most 2,048 bytes.
#include <string>
#include <string_view>

namespace pb {

class WebAddress {
public:
    static constexpr size_t MAX_LENGTH = 2048;
    // On refusal `why` says what is wrong, in a few words.
    static bool IsOpenable(std::string_view url, std::string& why);
};

} // namespace pb
