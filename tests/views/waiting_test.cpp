#include <gtest/gtest.h>

#include <thread>

#include "endpoints.h"
#include "platform/inet/inet_api.h"
#include "views/shared_state.h"
#include "views/views_fixture.h"

namespace views_test {
namespace {

// The program waits for the network through its toolkit. Input that arrives while a handler waits
// (here: posted by another thread, as the screen's events would queue) runs after that handler has
// returned, never inside it.
class Waiting : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        inet::setTransferWait([this](const std::function<void()>& transfer, const std::function<void()>& abandon) {
            toolkit.waitFor(transfer, abandon);
        });
        serveCategory("dianying", 2);
        open();
        toolkit.finishWorkers();
    }
    void TearDown() override
    {
        // Poster workers read the wait routine: it changes only once none runs.
        toolkit.finishWorkers();
        inet::setTransferWait(nullptr);
        ViewsTest::TearDown();
    }
};

TEST_F(Waiting, InputDuringAStalledFetchRunsOnceAfterTheHandler)
{
    const std::string suggestions = std::string(suggestionServiceUrl) + "la";
    web.serve(suggestions, R"(["lang ya"])");
    web.hold(suggestions);
    std::vector<std::string> order;
    std::thread user([&] {
        // Wait until the handler is stuck in its fetch, then press next and let the fetch go on.
        while (web.requests().empty() || web.requestedKeys().back() != FakeWeb::keyOf(suggestions))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        toolkit.post([&] {
            order.push_back("next pressed");
            control("超级链接框2").userPressLeft(1, 1, 0);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        web.release(suggestions);
    });
    control("编辑框_搜索").userEditText("la"); // asks for suggestions: the fetch stalls
    order.push_back("suggestions shown");
    user.join();
    EXPECT_EQ(sharedState().currentPage, 1) << "the press ran inside the waiting handler";
    toolkit.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"suggestions shown", "next pressed"}));
    EXPECT_EQ(sharedState().currentPage, 2);
    EXPECT_EQ(control("列表框1").properties().items, std::vector<std::string>{"lang ya"});
}

} // namespace
} // namespace views_test
