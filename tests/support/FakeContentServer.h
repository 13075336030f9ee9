#pragma once
// Stands in for the web server a browser build fetches the book from. The
// files are on disk all along; a withheld file reads as absent until a
// request for it has been answered, and each request is answered at once by
// the path's script of outcomes (then by success).
#include "platform/data/detail/ContentFetch.h"
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pb::test {

class FakeContentServer {
public:
    enum class Outcome { Ok, Fail, Missing };

    // Every file is withheld, or only those named.
    explicit FakeContentServer(bool bWithholdAll = true) : m_S(std::make_shared<Shared>()) { m_S->all = bWithholdAll; }
    // Installs this server as the engine's content source until destroyed.
    void Install(ContentFetch::RetryPolicy policy = {{0.0, 0.0, 0.0}}) {
        ContentFetch::SetSource(std::make_unique<Source>(m_S), std::move(policy));
        m_bInstalled = true;
    }
    ~FakeContentServer() {
        if (m_bInstalled) ContentFetch::SetSource(nullptr);
    }

    void Withhold(const std::string& path) { m_S->withheld.insert(path); }
    void Script(const std::string& path, std::vector<Outcome> outcomes) {
        Withhold(path);
        m_S->script[path].assign(outcomes.begin(), outcomes.end());
    }
    int Requests(const std::string& path) const {
        auto it = m_S->requests.find(path);
        return it == m_S->requests.end() ? 0 : it->second;
    }
    // Every request, in the order made.
    const std::vector<std::string>& Log() const { return m_S->log; }

private:
    struct Shared {
        bool all = true;
        std::set<std::string> withheld, fetched;
        std::map<std::string, std::deque<Outcome>> script;
        std::map<std::string, int> requests;
        std::vector<std::string> log;
    };
    class Source final : public ContentSource {
    public:
        explicit Source(std::shared_ptr<Shared> s) : m_S(std::move(s)) {}
        bool IsPresent(const std::string& path) const override {
            return m_S->fetched.count(path) || !(m_S->all || m_S->withheld.count(path));
        }
        void Request(const std::string& path, Reply reply) override {
            ++m_S->requests[path];
            m_S->log.push_back(path);
            Outcome o = Outcome::Ok;
            auto& q = m_S->script[path];
            if (!q.empty()) {
                o = q.front();
                q.pop_front();
            }
            if (o == Outcome::Ok) m_S->fetched.insert(path);
            Answer a;
            a.ok = o == Outcome::Ok;
            a.bytes = a.ok ? 100 : 0;
            a.error = o == Outcome::Fail ? "no connection" : (o == Outcome::Missing ? "the server answered 404" : "");
            a.permanent = o == Outcome::Missing;
            reply(a);
        }

    private:
        std::shared_ptr<Shared> m_S;
    };
    std::shared_ptr<Shared> m_S;
    bool m_bInstalled = false;
};

} // namespace pb::test
