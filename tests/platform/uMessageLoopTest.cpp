/*
 * Posts messages to targets and pumps the loop by hand to check order, lifetime, threads, the wake
 * descriptor and the hooks. A post only queues, so handlers first run when the test thread calls
 * ProcessMessages or RunUntil, and the tests then compare what those handlers recorded. The idle
 * and process hooks belong to the loop rather than to a target, so the tests that set one remove
 * it again before their locals go out of scope.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>
#include <vector>

#include "uMessageLoop.h"

using namespace platform;

namespace {

// A target that records what it receives, and the thread it ran on.
struct TRecorder {
    // The handler captures this, so a recorder has to stay at its address while the target exists.
    // Target is declared last, so both vectors are built before the handler that fills them is
    // registered.
    TRecorder()
        : Target(AllocateHWnd([this](const TMessage& M) {
              Received.push_back(M);
              Threads.push_back(std::this_thread::get_id());
          })) {}
    ~TRecorder() { DeallocateHWnd(Target); }
    std::vector<TMessage> Received;
    std::vector<std::thread::id> Threads;
    HWND Target;
};

// The zero timeout makes poll report the present state without waiting, and nothing is read from
// the descriptor.
bool Readable(int Fd) {
    pollfd Wake{Fd, POLLIN, 0};
    return poll(&Wake, 1, 0) == 1;
}

}  // namespace

TEST(MessageLoop, DeliversInPostingOrderAcrossTargets) {
    TRecorder A, B;
    PostMessage(A.Target, 1, 10, 100);
    PostMessage(B.Target, 2, 20, 200);
    PostMessage(A.Target, 3, 30, 300);
    std::vector<UINT> Order;
    auto Log = AllocateHWnd([&](const TMessage& M) { Order.push_back(M.Msg); });
    PostMessage(Log, 4, 0, 0);
    EXPECT_TRUE(A.Received.empty()) << "nothing is delivered before the loop runs";
    ProcessMessages();
    ASSERT_EQ(A.Received.size(), 2u);
    EXPECT_EQ(A.Received[0].Msg, 1u);
    EXPECT_EQ(A.Received[0].WParam, 10u);
    EXPECT_EQ(A.Received[0].LParam, 100);
    EXPECT_EQ(A.Received[1].Msg, 3u);
    ASSERT_EQ(B.Received.size(), 1u);
    EXPECT_EQ(B.Received[0].Target, B.Target);
    DeallocateHWnd(Log);
}

TEST(MessageLoop, DropsMessagesOfReleasedTargetsAndNeverReusesHandles) {
    std::vector<UINT> Got;
    HWND Gone = AllocateHWnd([&](const TMessage& M) { Got.push_back(M.Msg); });
    EXPECT_TRUE(IsWindow(Gone));
    EXPECT_TRUE(PostMessage(Gone, 1, 0, 0));
    DeallocateHWnd(Gone);
    EXPECT_FALSE(IsWindow(Gone));
    EXPECT_FALSE(PostMessage(Gone, 2, 0, 0));
    // Allocated while message 1 still waits for the released handle: if the number were reused,
    // this recorder would receive it.
    TRecorder Next;
    EXPECT_NE(Next.Target, Gone);
    ProcessMessages();
    EXPECT_TRUE(Got.empty());
    EXPECT_TRUE(Next.Received.empty());
    EXPECT_FALSE(IsWindow(0));
}

TEST(MessageLoop, HandlerMayReleaseItsTargetAndPostMore) {
    int Calls = 0;
    // Declared before the lambda and captured by reference, because the handle is known only once
    // AllocateHWnd has returned.
    HWND Self = 0;
    Self = AllocateHWnd([&](const TMessage& M) {
        ++Calls;
        if (M.Msg == 1) {
            PostMessage(Self, 2, 0, 0);  // delivered in the same round
        } else {
            PostMessage(Self, 3, 0, 0);
            DeallocateHWnd(Self);  // the queued 3 is dropped
        }
    });
    PostMessage(Self, 1, 0, 0);
    ProcessMessages();
    EXPECT_EQ(Calls, 2);
}

TEST(MessageLoop, NestedProcessMessagesDeliversTheRestInOrder) {
    std::vector<UINT> Order;
    HWND Target = AllocateHWnd([&](const TMessage& M) {
        Order.push_back(M.Msg);
        // Messages 2 and 3 are handled inside this call, while the handler of message 1 is still
        // on the stack.
        if (M.Msg == 1) ProcessMessages();  // a wait that pumps, as the devices do
    });
    for (UINT Msg = 1; Msg <= 3; ++Msg) PostMessage(Target, Msg, 0, 0);
    ProcessMessages();
    EXPECT_EQ(Order, (std::vector<UINT>{1, 2, 3}));
    DeallocateHWnd(Target);
}

TEST(MessageLoop, PostsFromOtherThreadsArriveOnTheLoopThreadInOrderPerThread) {
    TRecorder R;
    constexpr int PerThread = 2000;
    std::vector<std::thread> Posters;
    for (UINT T = 0; T < 4; ++T)
        Posters.emplace_back([&R, T] {
            for (int N = 0; N < PerThread; ++N) PostMessage(R.Target, T, static_cast<WPARAM>(N), 0);
        });
    for (auto& Poster : Posters) Poster.join();
    // The posters are joined, so all 4 * 2000 = 8000 messages are queued already and the timeout
    // matters only on failure.
    EXPECT_TRUE(RunUntil([&] { return R.Received.size() == 4 * PerThread; }, std::chrono::seconds(5)));
    // Msg carries the poster's number and WParam its count, so threads may interleave, but a gap
    // or swap within one thread fails.
    WPARAM Next[4] = {};
    for (const TMessage& M : R.Received) {
        ASSERT_LT(M.Msg, 4u);
        EXPECT_EQ(M.WParam, Next[M.Msg]++);
    }
    for (auto Id : R.Threads) EXPECT_EQ(Id, std::this_thread::get_id());
}

TEST(MessageLoop, WakeDescriptorIsReadableExactlyWhileMessagesArePending) {
    TRecorder R;
    ProcessMessages();
    EXPECT_FALSE(Readable(WakeFd()));
    std::thread([&] { PostMessage(R.Target, 1, 0, 0); }).join();
    EXPECT_TRUE(Readable(WakeFd()));
    ProcessMessages();
    EXPECT_FALSE(Readable(WakeFd()));
}

TEST(MessageLoop, RunUntilRunsTheIdleHookAndHonoursTheTimeout) {
    TRecorder R;
    int Idle = 0;
    SetIdleHook([&] {
        // Nothing else posts here, so three idle calls make the three messages that end the wait;
        // a fourth would show in the count.
        ++Idle;
        PostMessage(R.Target, 7, 0, 0);
        return true;
    });
    EXPECT_TRUE(RunUntil([&] { return R.Received.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(Idle, 3);
    SetIdleHook({});

    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunUntil([] { return false; }, std::chrono::milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(50));
}

TEST(MessageLoop, ProcessHookRunsOncePerCallAndNotFromInsideItself) {
    int Hooked = 0;
    SetProcessMessagesHook([&] {
        ++Hooked;
        // Would recurse without end if the hook also ran for calls made from inside itself.
        ProcessMessages();
    });
    ProcessMessages();
    EXPECT_EQ(Hooked, 1);
    SetProcessMessagesHook({});
    ProcessMessages();
    EXPECT_EQ(Hooked, 1);
}
