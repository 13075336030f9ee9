#pragma once
// A small book the test writes into EngineFixture's folder, with the book's
// object in it: the book and its narration source, what a reader sees and
// hears of them, and the book's objects by path.
//
//   class MyBookTest : public test::BookFixture {
//   protected:
//       void SetUp() override {
//           BookFixture::SetUp();
//           WriteScene("Main", ...);   // holds a TheBook and its narration source
//           ASSERT_NE(SceneManager::LoadScene("Main", LoadSceneMode::Single), nullptr);
//           ASSERT_TRUE(FindBook());
//       }
//   };
//   EXPECT_EQ(BoxText(), "Four five");
#include "book/NextPageButton.h"
#include "book/TheBook.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"
#include <string>

namespace pb::test {

class BookFixture : public EngineFixture {
protected:
    // The loaded book and its narration source; false, with a failure, when
    // the scene holds no book or the book no source.
    bool FindBook() {
        book = TheBook::g_Inst.Get();
        source = book ? book->m_NarrationAudioSource.Get() : nullptr;
        EXPECT_NE(book, nullptr) << "no book loaded";
        EXPECT_NE(source, nullptr) << "the book has no narration source";
        return book && source;
    }
    // A component of the object at a path (ScriptPlayer's paths); null, with
    // a failure, when there is no such object.
    template <class T> T* Find(const std::string& path) {
        std::string err;
        GameObject* go = ScriptPlayer::ResolveObjectPath(path, err);
        EXPECT_NE(go, nullptr) << err;
        return go ? go->GetComponent<T>() : nullptr;
    }

    bool Playing() const { return source->IsPlaying(); }
    // The clip the narration source plays; empty when it is silent.
    std::string PlayingClip() const {
        return source->IsPlaying() && source->Clip() ? source->Clip()->Name() : std::string();
    }
    std::string BoxText() const { return book->m_TheTextBoxTextElement->GetText(); }
    bool Throbbing() const { return book->m_NextPageButtonScript->IsThrobbing(); }
    bool NextTextShown() const { return book->m_TheTextBoxButton->IsActiveSelf(); }

    TheBook* book = nullptr;
    AudioSource* source = nullptr;
};

} // namespace pb::test
