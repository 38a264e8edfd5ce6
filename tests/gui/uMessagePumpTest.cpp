// The platform's messages reach their targets from Qt's event loop, and a
// component that pumps the platform loop while it waits keeps Qt's events
// flowing, marked as running inside that wait.
#include <QTest>

#include "uMessageLoop.h"
#include "uMessagePump.h"

class TMessagePumpTest : public QObject {
    Q_OBJECT
  private slots:
    void postedMessagesArriveFromTheQtLoop() {
        TMessagePump Pump;
        QList<platform::UINT> Received;
        const platform::HWND Target =
            platform::AllocateHWnd([&](const platform::TMessage& Message) { Received.append(Message.Msg); });
        QVERIFY(platform::PostMessage(Target, 0x3C0, 0, 0));
        QVERIFY(platform::PostMessage(Target, 0x3C1, 0, 0));
        QTRY_COMPARE(Received, (QList<platform::UINT>{0x3C0, 0x3C1}));
        platform::DeallocateHWnd(Target);
    }

    void waitingOnThePlatformLoopRunsQtEventsMarkedAsInsideTheWait() {
        TMessagePump Pump;
        bool Ran = false, Waiting = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
                Ran = true;
                Waiting = TMessagePump::IsWaiting();
            },
            Qt::QueuedConnection);
        platform::ProcessMessages();
        QVERIFY(Ran);
        QVERIFY(Waiting);
        QVERIFY(!TMessagePump::IsWaiting());
    }
};

QTEST_MAIN(TMessagePumpTest)
#include "uMessagePumpTest.moc"
