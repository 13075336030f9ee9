// The web-address check's finer cases, beyond the book's own table (the
// credits test): Unicode white space and controls, ports, bracketed hosts.
#include "platform/app/WebAddress.h"
#include <gtest/gtest.h>

namespace pb {
namespace {

// The name doubles as the test's name suffix, so it must be unique and made of letters and digits.
struct AddressCase {
    const char* name;
    const char* url;
    bool bOpenable;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class WebAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddressTest, OnlyAnOrdinaryWebPagePasses) {
    std::string why;
    EXPECT_EQ(WebAddress::IsOpenable(GetParam().url, why), GetParam().bOpenable) << why;
    // The reason must be empty exactly when the address passes, so a silent refusal fails, and so
    // does a reason given with an acceptance.
    EXPECT_EQ(why.empty(), GetParam().bOpenable) << "a refusal says why";
}

// An @ is accepted in the path but refused in the host part, where it would set off a user name.
// The escaped bytes are UTF-8: c2 85 is the control U+0085, c2 a0 the no-break space U+00A0, e2 80
// a8 the line separator U+2028. They are refused, while c3 a9, an ordinary accented letter,
// passes. A lone c3 announces a second byte that never comes, so it is broken UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebAddressTest,
    ::testing::Values(AddressCase{"Plain", "https://example.org", true},
                      AddressCase{"PathQueryFragment", "http://example.org/a/b?c=d&e#f", true},
                      AddressCase{"Port", "https://example.org:443/", true},
                      AddressCase{"BracketedHostWithPort", "http://[2001:db8::1]:8080/", true},
                      AddressCase{"NonAsciiPath", "https://example.org/caf\xc3\xa9", true},
                      AddressCase{"AtInThePath", "https://example.org/people/@tobbin", true},
                      AddressCase{"Empty", "", false},
                      AddressCase{"SchemeOnly", "https://", false},
                      AddressCase{"NoSlashes", "https:example.org", false},
                      AddressCase{"PortOnly", "https://:8080/", false},
                      AddressCase{"PortNotANumber", "https://example.org:http/", false},
                      AddressCase{"UserOnly", "https://tobbin@example.org/", false},
                      AddressCase{"Tab", "https://example.org/\tx", false},
                      AddressCase{"Delete", "https://example.org/\x7f", false},
                      AddressCase{"NextLineControl", "https://example.org/\xc2\x85", false},
                      AddressCase{"NoBreakSpace", "https://example.org/\xc2\xa0x", false},
                      AddressCase{"LineSeparator", "https://example.org/\xe2\x80\xa8", false},
                      AddressCase{"BrokenUtf8", "https://example.org/\xc3", false},
                      AddressCase{"Data", "data:text/html,<b>hi</b>", false},
                      AddressCase{"Ftp", "ftp://example.org/", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pb
