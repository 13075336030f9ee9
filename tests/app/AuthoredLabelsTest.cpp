// The headers keep what an author sets apart from what the code keeps: in the
// class of every registered type, the fields its Reflect lists stand under a
// "// Authored." line and every other member field under "// Runtime state.".
// An access specifier ends a label's reach. A field that moves between the
// two (registered, or no longer registered) without moving under the other
// label fails here, naming the header and the line.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A path and its whole text, held in memory so that the same checks run on the source tree and on
// the small made-up files of the last test. The path's ending decides whether the text is searched
// for class declarations, and the path opens every fault message.
struct SourceFile {
    std::string path;
    std::string text;
};

// None stands for a field that no label reaches. It satisfies neither side of the check, so an
// unlabelled field of a reflected type is a fault whether or not it is registered.
enum class Label { None, Authored, Runtime };

// The line is the one on which the declaration starts, so a field whose type spans several lines
// is reported at the top of it.
struct Member {
    std::string name;
    int line = 0;
    Label label = Label::None;
};

// The bases are kept by their last name component, without namespace or template arguments,
// because LabelProblems looks them up as plain class names.
struct ClassDecl {
    std::string name;
    std::string file;
    std::vector<std::string> bases;
    std::vector<Member> members; // non-static data members
};

// Counts the newlines before pos, so lines start at 1 and a newline belongs to the line it ends.
// The position must not lie beyond the end of the text.
int LineAt(const std::string& text, size_t pos) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n'));
}

// Text of nothing but whitespace gives an empty string; the early return is needed because substr
// would throw on npos.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The text with comments, string and character literals blanked (newlines
// kept, so positions and lines stay), and the label lines found on the way.
std::string Code(const std::string& text, std::map<int, Label>& labels) {
    // Decisions are read from text while the blanks go into out. Both keep the same length, so a
    // position in one is valid in the other.
    std::string out = text;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        // The test for i == 0 comes first because i - 1 would wrap round at the start of the text.
        const size_t lineStart =
            i == 0 || text.rfind('\n', i - 1) == std::string::npos ? 0 : text.rfind('\n', i - 1) + 1;
        // True when nothing but whitespace precedes this character on its line. It tells a
        // directive's # from others, and a label on its own line from a remark that trails a
        // declaration.
        const bool lineOpens = Trim(text.substr(lineStart, i - lineStart)).empty();
        // Directives are blanked because a brace or semicolon in a macro's body would upset the
        // scopes that Classes tracks. A backslash skips two characters, so an escaped newline does
        // not end the directive.
        if (c == '#' && lineOpens) {
            // A preprocessor line, with its continuations.
            size_t end = i;
            while (end < n && text[end] != '\n') end += text[end] == '\\' && end + 1 < n ? 2 : 1;
            for (size_t k = i; k < end; ++k)
                if (out[k] != '\n') out[k] = ' ';
            i = end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            // Without a final newline find returns npos, and the minimum brings that back to the
            // end of the text.
            const size_t end = std::min(text.find('\n', i), n);
            const std::string comment = Trim(text.substr(i, end - i));
            if (lineOpens) {
                // The whole trimmed comment must equal the label, so a longer sentence that merely
                // begins with the word is no label.
                if (comment == "// Authored.") labels[LineAt(text, i)] = Label::Authored;
                if (comment == "// Runtime state.") labels[LineAt(text, i)] = Label::Runtime;
            }
            for (size_t k = i; k < end; ++k) out[k] = ' ';
            i = end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            // An unterminated comment runs to the end of the text: npos is cut to n - 2, and
            // adding 2 gives n. The subtraction cannot wrap, since two characters have already
            // been matched here.
            const size_t end = std::min(text.find("*/", i + 2), n - 2) + 2;
            for (size_t k = i; k < end; ++k)
                if (out[k] != '\n') out[k] = ' ';
            i = end;
        } else if (c == '"' || c == '\'') {
            // The quotes themselves stay and their contents go. An escape skips two characters so
            // that \" does not close the literal; this can carry k past the end, hence the second
            // bound in the loop below.
            size_t k = i + 1;
            while (k < n && text[k] != c) k += text[k] == '\\' ? 2 : 1;
            for (size_t j = i + 1; j < k && j < n; ++j) out[j] = ' ';
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Drops everything inside <...>, so that the parentheses of a
// std::function<void()> do not read as a function's.
std::string WithoutTemplateArguments(const std::string& s) {
    // The depth count handles nesting: "std::vector<Ref<GameObject>> m_Bulbs" becomes "std::vector
    // m_Bulbs". Commas between template arguments vanish too, so they cannot be taken for commas
    // between declarators.
    std::string out;
    int depth = 0;
    for (char c : s) {
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

// The field names a member declaration at class scope declares; none for a
// function, a type, a static or a using.
std::vector<std::string> DeclaredFields(const std::string& statement) {
    std::string s = Trim(statement);
    // The closing \b makes these match whole words, so a type whose name merely starts with one of
    // them is still read as a field's type.
    static const std::regex skip(
        R"(^(using|typedef|friend|template|static_assert|enum|class|struct|union|static|constexpr|inline static)\b)");
    if (s.empty() || std::regex_search(s, skip)) return {};
    s = WithoutTemplateArguments(s);
    // The declarators, split at the commas outside parentheses and brackets.
    std::vector<std::string> declarators(1);
    // Commas inside parentheses or brackets do not split. "bool m_bLit = false, m_bWarm = false"
    // gives two declarators, while a function's parameter list stays in one piece.
    int depth = 0;
    for (char c : s) {
        if (c == '(' || c == '[') ++depth;
        if (c == ')' || c == ']') --depth;
        if (c == ',' && depth == 0)
            declarators.emplace_back();
        else
            declarators.back() += c;
    }
    std::vector<std::string> names;
    // Takes the last identifier of a declarator, allowing array bounds or a bit-field width after
    // it: "float m_afLevels[3]" gives m_afLevels.
    static const std::regex name(R"(([A-Za-z_]\w*)\s*(\[[^\]]*\]\s*)*(:\s*\d+\s*)?$)");
    for (std::string d : declarators) {
        // The initializer goes first, so a call in it, as in "int n = f(3)", does not make the
        // field look like a function.
        d = Trim(d.substr(0, d.find('=')));
        // A parenthesis in the first declarator marks a function. The word operator needs its own
        // test because the cut at '=' turns "bool operator==(...)" into "bool operator", with no
        // parenthesis left.
        if (names.empty() && (d.find('(') != std::string::npos || d.find("operator") != std::string::npos)) return {};
        std::smatch m;
        if (std::regex_search(d, m, name)) names.push_back(m[1]);
    }
    return names;
}

// Every class and struct the header defines, with its member fields and the
// label each stands under.
std::vector<ClassDecl> Classes(const SourceFile& file) {
    // Filled by Code as it blanks the comments. The map is ordered by line, which labelFor relies
    // on to find the nearest label above a field.
    std::map<int, Label> labels;
    const std::string code = Code(file.text, labels);
    std::vector<ClassDecl> out;

    struct Scope {
        // An index rather than a pointer, because out grows while outer classes are still open and
        // may move its elements.
        int cls = -1;           // index into out, or -1 for any other block
        size_t statementAt = 0; // where the statement at this scope began
        std::string statement;  // its text at this depth only
        int labelFloor = 0;     // labels before this line do not reach (class open, access specifier)
    };
    // The bottom entry stands for the file itself and stays until the end, so there is a current
    // scope at every character.
    std::vector<Scope> stack{Scope{}};
    // Matches the text before a brace. Group 2 is the class name, group 3 the base list if there
    // is one; other words, such as an export macro, may stand between the keyword and the name.
    static const std::regex head(
        R"((?:^|\s)(class|struct)\s+(?:\w+\s+)*?([A-Za-z_]\w*)\s*(?:final\s*)?(?::([^{]*))?$)");
    static const std::regex access(R"(^(public|private|protected)$)");
    static const std::regex unnamed(R"(^(struct|class|union)$)");
    static const std::regex macro(R"(^[A-Z][A-Z0-9_]*\s*\([^;{}]*\)$)");

    auto labelFor = [&](const Scope& sc, int line) {
        Label l = Label::None;
        for (auto it = labels.begin(); it != labels.end() && it->first < line; ++it)
            if (it->first > sc.labelFloor) l = it->second;
        return l;
    };

    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // This reference dies when the stack grows, so the brace branch finishes its changes to sc
        // before it pushes the inner scope.
        Scope& sc = stack.back();
        // Marks the first visible character of a statement; the position then holds until the
        // statement is cleared, even across a braced block in its middle.
        if (sc.statement.empty() && !std::isspace(static_cast<unsigned char>(c))) sc.statementAt = i;
        if (c == '{') {
            Scope inner;
            const std::string prefix = Trim(sc.statement);
            std::smatch m;
            if (std::regex_search(prefix, m, head)) {
                ClassDecl d;
                // A nested class is known by its qualified name, apart from a namespace's class of its name.
                d.name = sc.cls >= 0 ? out[static_cast<size_t>(sc.cls)].name + "::" + m[2].str() : m[2].str();
                d.file = file.path;
                static const std::regex base(R"(([A-Za-z_][\w:]*)\s*(?:<[^>]*>)?\s*(?:,|$))");
                // A named copy, because the regex iterators point into this string and it has to
                // outlive the loop.
                const std::string bases = m[3];
                for (std::sregex_iterator it(bases.begin(), bases.end(), base), end; it != end; ++it) {
                    std::string b = (*it)[1];
                    if (b == "public" || b == "private" || b == "protected" || b == "virtual") continue;
                    if (const size_t colon = b.rfind("::"); colon != std::string::npos) b = b.substr(colon + 2);
                    d.bases.push_back(b);
                }
                out.push_back(d);
                inner.cls = static_cast<int>(out.size()) - 1;
                // Starting the floor at the opening brace keeps an outer class's label from
                // reaching into a nested one.
                inner.labelFloor = LineAt(code, i);
            }
            // A block that follows parentheses and is no class is taken for a function body, which
            // ends the statement without a semicolon.
            const bool function = inner.cls < 0 && prefix.find('(') != std::string::npos;
            // At class scope the text before other braces is kept: "Color m_Colour{1, 0.5f, 0,
            // 1};" collects the numbers in the inner scope, drops them at the closing brace, and
            // reaches the semicolon as "Color m_Colour".
            if (inner.cls >= 0 || function || sc.cls < 0) sc.statement.clear();
            // struct { ... } m_Blit; declares a field of a type with no name.
            if (sc.cls >= 0 && std::regex_match(prefix, unnamed)) sc.statement = "Unnamed";
            stack.push_back(inner);
        } else if (c == '}') {
            // A surplus closing brace leaves the file's scope in place, as stack.back() needs at
            // least one entry.
            if (stack.size() > 1) stack.pop_back();
        } else if (c == ';') {
            // Semicolons in function bodies, unnamed structs and namespaces fall in scopes with no
            // class, so their statements are dropped without yielding fields.
            if (sc.cls >= 0) {
                const int line = LineAt(code, sc.statementAt);
                for (const std::string& name : DeclaredFields(sc.statement))
                    out[static_cast<size_t>(sc.cls)].members.push_back({name, line, labelFor(sc, line)});
            }
            sc.statement.clear();
        } else if (c == ':' && sc.cls >= 0 && std::regex_match(Trim(sc.statement), access) &&
                   (i + 1 >= code.size() || code[i + 1] != ':')) {
            // Reached for a lone colon after an access word; the test on the next character keeps
            // "::" out. Labels above this line no longer count for the fields below.
            sc.labelFloor = LineAt(code, i);
            sc.statement.clear();
        } else if (c == '\n' && sc.cls >= 0 && std::regex_match(Trim(sc.statement), macro)) {
            sc.statement.clear(); // a macro that declares its own members, with no ';' after it
        } else if (!sc.statement.empty() || !std::isspace(static_cast<unsigned char>(c))) {
            // Leading whitespace is skipped, but later whitespace is kept, since it separates a
            // type from its name.
            sc.statement += c;
        }
    }
    return out;
}

// The class is the one written in the registration, which may be derived from the one that
// declares the member.
struct Registration {
    std::string cls, member, file;
    int line = 0;
};

// Every field a Reflect registers: .Field("name", &Class::m_Member, ...).
std::vector<Registration> Registrations(const SourceFile& file) {
    // The \s* parts also cross newlines, so a registration broken over lines is found and reported
    // at the line of its ".Field".
    static const std::regex field(R"(\.Field\(\s*"[^"]*"\s*,\s*&\s*([A-Za-z_]\w*)::([A-Za-z_]\w*))");
    std::vector<Registration> out;
    for (std::sregex_iterator it(file.text.begin(), file.text.end(), field), end; it != end; ++it)
        out.push_back({(*it)[1], (*it)[2], file.path, LineAt(file.text, static_cast<size_t>(it->position()))});
    return out;
}

std::set<std::string> ReflectedTypes(const SourceFile& file) {
    // Finds types by the definition of their Reflect, so a type that registers no field is still
    // checked, and all its fields must then be runtime state.
    static const std::regex reflect(R"(([A-Za-z_]\w*)::Reflect\(\s*TypeBuilder<)");
    std::set<std::string> out;
    for (std::sregex_iterator it(file.text.begin(), file.text.end(), reflect), end; it != end; ++it)
        out.insert((*it)[1]);
    return out;
}

// What is wrong with the labels, one line a fault, "file:line: ...".
std::vector<std::string> LabelProblems(const std::vector<SourceFile>& files) {
    std::map<std::string, std::vector<ClassDecl>> classes; // by name: a nested struct may share one
    std::set<std::string> reflected;
    std::vector<Registration> registrations;
    for (const SourceFile& f : files) {
        // Declarations come from headers alone, while Reflect bodies and registrations are sought
        // in every file. Everything is gathered before anything is judged, so the order of the
        // files does not affect which faults are found.
        if (f.path.size() > 2 && f.path.compare(f.path.size() - 2, 2, ".h") == 0)
            for (ClassDecl& c : Classes(f)) classes[c.name].push_back(c);
        for (const std::string& t : ReflectedTypes(f)) reflected.insert(t);
        for (const Registration& r : Registrations(f)) registrations.push_back(r);
    }

    // The class that declares a member, looking through the bases.
    std::function<const ClassDecl*(const std::string&, const std::string&)> declaring =
        [&](const std::string& cls, const std::string& member) -> const ClassDecl* {
        // Searches the class's own fields before its bases, then each base in turn, depth first. A
        // base that no header defines ends that branch with null. The returned pointers stay valid
        // because classes no longer changes from here on.
        auto it = classes.find(cls);
        if (it == classes.end()) return nullptr;
        for (const ClassDecl& c : it->second)
            for (const Member& m : c.members)
                if (m.name == member) return &c;
        for (const ClassDecl& c : it->second)
            for (const std::string& b : c.bases)
                if (const ClassDecl* d = declaring(b, member)) return d;
        return nullptr;
    };

    std::vector<std::string> problems;
    std::set<std::pair<std::string, std::string>> authored;
    for (const Registration& r : registrations) {
        const ClassDecl* d = declaring(r.cls, r.member);
        // A registration that leads to no declared field is a fault in itself, reported at the
        // registration since there is no declaration to point to.
        if (!d) {
            problems.push_back(r.file + ":" + std::to_string(r.line) + ": registers " + r.cls + "::" + r.member +
                               ", which no header's class declares as a field");
            continue;
        }
        // Recorded under the declaring class: when Lamp registers m_Colour from its base Light,
        // the pair is Light and m_Colour. Light then counts as reflected too, so its other fields
        // need the runtime label even if it has no Reflect of its own.
        authored.insert({d->name, r.member});
        reflected.insert(d->name);
    }
    for (const auto& [name, decls] : classes) {
        if (!reflected.count(name)) continue;
        for (const ClassDecl& c : decls)
            for (const Member& m : c.members) {
                // Each field needs one particular label, so the two tests below exclude each other
                // and a field gives at most one fault.
                const bool isAuthored = authored.count({name, m.name}) > 0;
                const std::string at = c.file + ":" + std::to_string(m.line) + ": " + name + "::" + m.name;
                if (isAuthored && m.label != Label::Authored)
                    problems.push_back(at + " is registered by its Reflect but does not stand under \"// Authored.\"");
                if (!isAuthored && m.label != Label::Runtime)
                    problems.push_back(
                        at + " is not registered by a Reflect but does not stand under \"// Runtime state.\"");
            }
    }
    return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(AuthoredLabelsTest, EveryRegisteredTypeKeepsItsAuthoredFieldsApart) {
    std::vector<SourceFile> files;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(PB_SOURCE_DIR) / "src")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        // Paths are made relative to the source folder so that the messages do not depend on where
        // it lies.
        files.push_back({fs::relative(e.path(), PB_SOURCE_DIR).string(), text.str()});
    }
    size_t registered = 0;
    for (const SourceFile& f : files) registered += Registrations(f).size();
    // With no registrations found, the check below could pass without having compared anything, so
    // a wrong folder or a changed way of registering must stop the test here.
    ASSERT_GT(registered, 0u) << "no Reflect's fields were found under " << PB_SOURCE_DIR << "/src";
    const auto problems = LabelProblems(files);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// Small headers with their Reflect, each wrong in one way (or right in a way
// that could be misread), and the fault the check must name.
TEST(AuthoredLabelsTest, NamesEachMislabelledField) {
    const std::string reflect = R"(
        void Lamp::Reflect(TypeBuilder<Lamp>& t) {
            t.Field("m_Colour", &Lamp::m_Colour).Field("m_Bulbs", &Lamp::m_Bulbs);
        })";
    struct Case {
        const char* what;
        std::string header;
        std::string cpp;
        std::vector<std::string> expected; // substrings, one a problem; none: no problem
    };
    const std::vector<Case> cases{
        {"right, with what could be misread as fields",
         R"(class Lamp : public Behaviour {
            public:
                static inline Ref<Lamp> g_Inst;
                static constexpr int MAX = 3;
                bool IsLit() const { return m_bLit; }
                std::function<void(int)> Make();
                struct Glow { float m_Radius; };
                // Authored.
                Color m_Colour{1, 0.5f, 0, 1};   // "a string; with a semicolon"
                std::vector<Ref<GameObject>> m_Bulbs;
            private:
                /* a block comment; m_Fake = 1; */
                // Runtime state.
                std::function<void()> m_OnLit;
                bool m_bLit = false, m_bWarm = false;
                float m_afLevels[3]{};
            };)",
         reflect,
         {}},
        {"a registered field under the runtime label",
         R"(class Lamp : public Behaviour {
                // Authored.
                Color m_Colour;
                // Runtime state.
                std::vector<Ref<GameObject>> m_Bulbs;
            };)",
         reflect,
         {"lamp.h:5: Lamp::m_Bulbs is registered"}},
        {"runtime state under the authored label",
         R"(class Lamp : public Behaviour {
                // Authored.
                Color m_Colour;
                std::vector<Ref<GameObject>> m_Bulbs;
                struct {
                    float fFrom, fTo;
                } m_Fade;
            };)",
         reflect,
         {"lamp.h:5: Lamp::m_Fade is not registered"}},
        {"an access specifier ends the label",
         R"(class Lamp : public Behaviour {
            public:
                // Authored.
                Color m_Colour;
            private:
                std::vector<Ref<GameObject>> m_Bulbs;
            };)",
         reflect,
         {"lamp.h:6: Lamp::m_Bulbs is registered"}},
        {"a field with no label",
         R"(class Lamp : public Behaviour {
                // Authored.
                Color m_Colour;
                std::vector<Ref<GameObject>> m_Bulbs;
            public:
                int m_Count = 0;
            };)",
         reflect,
         {"lamp.h:6: Lamp::m_Count is not registered"}},
        {"a base's field registered through the derived type",
         R"(class Light : public Behaviour {
            public:
                // Authored.
                Color m_Colour;
            };
            class Lamp : public Light {
            public:
                // Authored.
                std::vector<Ref<GameObject>> m_Bulbs;
            };)",
         reflect,
         {}},
        {"a registered field that no class declares",
         R"(class Lamp : public Behaviour {
                // Authored.
                Color m_Colour;
            };)",
         reflect,
         {"lamp.cpp:3: registers Lamp::m_Bulbs, which no header"}},
    };
    for (const Case& c : cases) {
        // The made-up names matter: the .h ending is what makes LabelProblems read the first text
        // for classes.
        const auto problems = LabelProblems({{"lamp.h", c.header}, {"lamp.cpp", c.cpp}});
        // The counts must agree before the loop below, which uses one index for both lists. A
        // mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(problems.size(), c.expected.size()) << c.what << ":\n" << Joined(problems);
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.expected[i]), std::string::npos) << c.what << ": " << problems[i];
    }
}

} // namespace
