#include "platform/web/detail/BrowserSettingsStore.h"
#include <emscripten.h>
#include <cstdlib>

// 1: found (the text in *out, from malloc), 0: nothing kept, -1: storage
// refused (a private window, storage switched off; the reason in *out).
EM_JS(int, pb_js_settings_read, (const char* keyPtr, char** out), {
    var put = function(s) {
        var n = lengthBytesUTF8(s) + 1, p = _malloc(n);
        stringToUTF8(s, p, n);
        HEAP32[out >> 2] = p;
    };
    try {
        var v = window.localStorage.getItem(UTF8ToString(keyPtr));
        if (v === null) return 0;
        put(v);
        return 1;
    } catch (e) {
        put(String(e && e.message || e));
        return -1;
    }
});

// A setItem stores the whole text or, when it throws (storage full or
// refused), leaves the old one: all or nothing.
EM_JS(int, pb_js_settings_write, (const char* keyPtr, const char* textPtr, char** why), {
    try {
        window.localStorage.setItem(UTF8ToString(keyPtr), UTF8ToString(textPtr));
        return 1;
    } catch (e) {
        var s = String(e && e.message || e), n = lengthBytesUTF8(s) + 1, p = _malloc(n);
        stringToUTF8(s, p, n);
        HEAP32[why >> 2] = p;
        return 0;
    }
});

namespace pb {
namespace {

std::string Take(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

class BrowserSettingsStore final : public SettingsStore {
public:
    explicit BrowserSettingsStore(std::string key) : m_Key(std::move(key)) {}

    ReadResult Read(std::string& text, std::string& error) override {
        char* out = nullptr;
        const int r = pb_js_settings_read(m_Key.c_str(), &out);
        if (r == 1) {
            text = Take(out);
            return ReadResult::Found;
        }
        if (r == 0) return ReadResult::Missing;
        error = Where() + ": " + Take(out);
        return ReadResult::Failed;
    }

    bool Write(const std::string& text, std::string& error) override {
        char* why = nullptr;
        if (pb_js_settings_write(m_Key.c_str(), text.c_str(), &why)) return true;
        error = Where() + ": " + Take(why);
        return false;
    }

    std::string Where() const override { return "the browser's storage (" + m_Key + ")"; }

private:
    std::string m_Key;
};

} // namespace

std::unique_ptr<SettingsStore> MakeBrowserSettingsStore(std::string key) {
    return std::make_unique<BrowserSettingsStore>(std::move(key));
}

} // namespace pb
