/*
 * Downloads content files over HTTP into Emscripten's in-memory file system and tells each
 * requester how it went. Request keeps the callback in a shared map under a fresh number and hands
 * that number to JavaScript, which fetches, writes the file and calls pb_web_fetch_reply with it.
 * That function takes the callback out of the map and turns the status into an error text and a
 * permanent flag.
 */
#include "platform/web/detail/WebContentSource.h"
#include "platform/data/detail/Assets.h"
#include <emscripten.h>
#include <map>

// status: the HTTP status of a failed response, 0 for a network failure,
// -1 for a request refused before it was made.
EM_JS(void, pb_web_request, (int id, const char* pathPtr, const char* destPtr, const char* basePtr), {
    var path = UTF8ToString(pathPtr), dest = UTF8ToString(destPtr), base = UTF8ToString(basePtr);
    var reply = function(ok, bytes, status) { _pb_web_fetch_reply(id, ok ? 1 : 0, bytes, status); };
    var url;
    try {
        // `base` needs its closing slash to count as a folder: on /x/index.html, "book/" and
        // "a.json" give /x/book/a.json, while "book" would give /x/a.json.
        url = new URL(path, new URL(base, document.baseURI));
    } catch (e) {
        reply(false, 0, -1);
        return;
    }
    if (url.origin !== location.origin) {
        reply(false, 0, -1);
        return;
    }
    fetch(url.href, {credentials: 'same-origin', redirect: 'error'}).then(function(r) {
        if (!r.ok) { reply(false, 0, r.status); return; }
        return r.arrayBuffer().then(function(buf) {
            var data = new Uint8Array(buf);
            // writeFile creates no folders, so they come first. The reply goes last: the file is
            // in place when the callback runs.
            FS.mkdirTree(dest.substring(0, dest.lastIndexOf('/')));
            FS.writeFile(dest, data);
            if (Module.pbOnFetched) Module.pbOnFetched(path, data.length);
            reply(true, data.length, 200);
        });
    }).catch(function() { reply(false, 0, 0); });
});

namespace pb {
namespace {

// The replies of requests in flight, by request number. Kept outside the
// source so that an answer arriving after the source is gone finds nothing.
std::map<int, ContentSource::Reply>& replies() {
    static std::map<int, ContentSource::Reply> r;
    return r;
}


class WebContentSource final : public ContentSource {
public:
    explicit WebContentSource(std::string base) : m_Base(std::move(base)) {}

    bool IsPresent(const std::string& path) const override {
        std::filesystem::path full;
        std::string error;
        std::error_code ec;
        return Assets::ResolvePath(path, full, error) && std::filesystem::is_regular_file(full, ec);
    }

    void Request(const std::string& path, Reply reply) override {
        std::filesystem::path full;
        std::string error;
        if (!Assets::ResolvePath(path, full, error)) {
            // Here the callback runs before Request returns.
            reply({false, 0, error, true});
            return;
        }
        const int id = ++s_NextId;
        // Stored before the call below, because a refused URL is answered from inside
        // pb_web_request.
        replies()[id] = std::move(reply);
        const std::string dest = std::filesystem::absolute(full).lexically_normal().string();
        pb_web_request(id, path.c_str(), dest.c_str(), m_Base.c_str());
    }

    // Shared by all sources, as the reply map is, so two sources never use the same number.
    static inline int s_NextId = 0;

private:
    std::string m_Base;
};

} // namespace

std::unique_ptr<ContentSource> MakeWebContentSource(const std::string& base) {
    return std::make_unique<WebContentSource>(base);
}

} // namespace pb

extern "C" EMSCRIPTEN_KEEPALIVE void pb_web_fetch_reply(int id, int ok, double bytes, int status) {
    auto& r = pb::replies();
    auto it = r.find(id);
    if (it == r.end()) return;
    pb::ContentSource::Reply reply = std::move(it->second);
    // Erased before the callback runs, so the callback may start a new request and a second reply
    // with this number finds nothing.
    r.erase(it);
    pb::ContentSource::Answer a;
    a.ok = ok != 0;
    a.bytes = static_cast<uint64_t>(bytes);
    if (!a.ok) {
        if (status < 0) {
            a.error = "refused: not a file of this site";
            a.permanent = true;
        } else if (status == 0) {
            a.error = "no connection";
        } else {
            // 404 comes out permanent; 429 and 503 do not.
            a.error = "the server answered " + std::to_string(status);
            // Missing stays missing; a busy or failing server may recover.
            a.permanent = status >= 400 && status < 500 && status != 408 && status != 429;
        }
    }
    reply(a);
}
