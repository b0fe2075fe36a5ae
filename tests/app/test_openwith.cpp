// C++
#include <algorithm>
#include <csignal>

// POSIX
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "instance/instanceclient.h"
#include "support/engineuser.h"
#include "support/programrun.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
const QString kProgram = QStringLiteral(TESSALINE_EXECUTABLE);
constexpr int kQueryTimeoutMs = 2000;

// Leaves a socket file that nobody listens on, as a killed window does.
void MakeStaleSocket(const QString& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    QCOMPARE(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
}

// A connection to the socket made without waiting for the other end to take it; -1 when the
// socket's queue is full.
int ConnectWithoutWaiting(const QString& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return descriptor;
    ::close(descriptor);
    return -1;
}

// The sockets open under folder, listening or connected at the listening end, taken or still
// waiting to be: the kernel lists each under the name the socket was made with there.
int SocketsIn(const QString& folder)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    constexpr int kPathField = 7;
    int sockets = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > kPathField && fields[kPathField].startsWith(QFile::encodeName(folder) + '/'))
            ++sockets;
    }
    return sockets;
}
}

// "tessaline FILE|FOLDER..." from the file manager: the window opens with them listed, and a
// later start hands its files to the running window of the same user, and only to that.
class TestOpenWith : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid() && m_runtime.isValid() && m_config.isValid());
        MakeJpeg(path("a.jpg"), QSize(8, 8));
        MakeJpeg(path("b c.jpg"), QSize(8, 8));
        QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("folder/sub")));
        MakeJpeg(path("folder/x.jpg"), QSize(8, 8));
        MakeJpeg(path("folder/sub/y.jpg"), QSize(8, 8));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    }

    void cleanup()
    {
        if (m_window.state() != QProcess::NotRunning) {
            m_window.terminate();
            // A window a failed test left paused.
            ::kill(pid_t(m_window.processId()), SIGCONT);
            QVERIFY(m_window.waitForFinished(20000));
        }
        QFile::remove(socketPath());
    }

    // A relative path is taken from the folder the program starts in; a folder adds its tree.
    void startsWithTheFilesListed()
    {
        startWindow({QStringLiteral("folder"), QStringLiteral("a.jpg")});
        QCOMPARE(listedOnceUp(), QStringList({path("folder/x.jpg"), path("folder/sub/y.jpg"), path("a.jpg")}));
    }

    void secondStartAddsToTheRunningWindow()
    {
        startWindow({QStringLiteral("a.jpg")});
        QCOMPARE(listedOnceUp(), QStringList{path("a.jpg")});
        const ProgramRun second = RunProgram(kProgram, {QStringLiteral("b c.jpg"), QStringLiteral("folder")},
                                             m_files.path(), m_environment);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(HandToRunningWindow(socketPath(), {}, kQueryTimeoutMs),
                 QStringList({path("a.jpg"), path("b c.jpg"), path("folder/x.jpg"), path("folder/sub/y.jpg")}));
    }

    // A later start names the files that are not there on standard error, hands the window the
    // others, and fails when it had none to hand.
    void secondStartNamesMissingFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("none there") << QStringList{"nothere.jpg"} << 1 << QStringList{path("a.jpg")};
        QTest::newRow("one there") << QStringList{"nothere.jpg", "b c.jpg"} << 0
                                   << QStringList{path("a.jpg"), path("b c.jpg")};
    }

    void secondStartNamesMissingFiles()
    {
        QFETCH(QStringList, arguments);
        startWindow({QStringLiteral("a.jpg")});
        QCOMPARE(listedOnceUp(), QStringList{path("a.jpg")});
        const ProgramRun second = RunProgram(kProgram, arguments, m_files.path(), m_environment);
        QTEST(second.exitCode, "exitCode");
        QCOMPARE(QString::fromLocal8Bit(second.standardError),
                 QStringLiteral("Not added: these files are not there.\n") + path("nothere.jpg") + QLatin1Char('\n'));
        QTEST(HandToRunningWindow(socketPath(), {}, kQueryTimeoutMs).value_or(QStringList()), "listed");
    }

    // The socket of a killed window, and one that another user put in its place, are never handed
    // the files: the start opens its own window, which takes the socket over.
    void opensItsOwnWindowWhereNoWindowOfOursListens_data()
    {
        QTest::addColumn<bool>("othersSocket");
        QTest::newRow("stale socket of a killed window") << false;
        QTest::newRow("socket another user made") << true;
    }

    void opensItsOwnWindowWhereNoWindowOfOursListens()
    {
        QFETCH(bool, othersSocket);
        QDir().mkpath(QFileInfo(socketPath()).path());
        QLocalServer others;
        if (othersSocket) {
            if (::getuid() != 0)
                QSKIP("Giving a socket to another user needs root.");
            QVERIFY(others.listen(socketPath()));
            const EngineTestUser other = UnprivilegedEngineUser();
            QCOMPARE(::chown(QFile::encodeName(socketPath()).constData(), other.uid, other.gid), 0);
        } else {
            MakeStaleSocket(socketPath());
        }
        startWindow({QStringLiteral("a.jpg")});
        QCOMPARE(listedOnceUp(), QStringList{path("a.jpg")});
        QVERIFY(!others.hasPendingConnections());
    }

    // A later start gives up waiting while the window cannot answer (here it is paused) and opens its
    // own window; the first window then takes the request of a start that is gone, and goes on or
    // is asked to end, without crashing.
    void windowOutlivesAStartThatGaveUp_data()
    {
        QTest::addColumn<bool>("endedMeanwhile");
        QTest::newRow("the window goes on") << false;
        QTest::newRow("the window is ended") << true;
    }

    void windowOutlivesAStartThatGaveUp()
    {
        QFETCH(bool, endedMeanwhile);
        startWindow({QStringLiteral("a.jpg")});
        QCOMPARE(listedOnceUp(), QStringList{path("a.jpg")});
        // The window's own socket alone: the connection of the question above is gone.
        QVERIFY(QTest::qWaitFor([&] { return SocketsIn(m_runtime.path()) == 1; }, 20000));
        const pid_t window = pid_t(m_window.processId());
        QCOMPARE(::kill(window, SIGSTOP), 0);
        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.setWorkingDirectory(m_files.path());
        second.start(kProgram, {QStringLiteral("b c.jpg")});
        // Its request, then, given up, the look for a window still there before it takes the socket.
        const bool gaveUp = QTest::qWaitFor([&] { return SocketsIn(m_runtime.path()) == 3; }, 20000);
        second.terminate();
        QVERIFY(second.waitForFinished(20000));
        if (endedMeanwhile)
            QCOMPARE(::kill(window, SIGTERM), 0);
        QCOMPARE(::kill(window, SIGCONT), 0);
        QVERIFY(gaveUp);
        if (!endedMeanwhile) {
            QCOMPARE(listedOnceUp(), QStringList({path("a.jpg"), path("b c.jpg")}));
            m_window.terminate();
        }
        QVERIFY(m_window.waitForFinished(20000));
        QCOMPARE(m_window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_window.exitCode(), 0);
    }

    // Connections left open, more than the window has descriptors, neither take its descriptors
    // nor its socket: it holds a few at a time, drops those that send nothing, and answers a later
    // start once they are gone. With fewer descriptors than it holds connections, it turns away
    // those it has no descriptor for and goes on listening.
    void idleConnectionsLeaveTheWindowItsSocket_data()
    {
        QTest::addColumn<int>("descriptors");
        QTest::newRow("more connections than descriptors") << 64;
        QTest::newRow("descriptors run out") << 24;
    }

    void idleConnectionsLeaveTheWindowItsSocket()
    {
        QFETCH(int, descriptors);
#ifdef __SANITIZE_ADDRESS__
        // The sanitizers' runtime checks memory through descriptors of its own: with none left in
        // the window it reports faults that are not there and ends the window.
        if (descriptors < 64)
            QSKIP("a sanitized window cannot run out of descriptors");
#endif
        m_window.setChildProcessModifier([descriptors] {
            const rlimit fewDescriptors{rlim_t(descriptors), rlim_t(descriptors)};
            ::setrlimit(RLIMIT_NOFILE, &fewDescriptors);
        });
        startWindow({QStringLiteral("a.jpg")});
        QCOMPARE(listedOnceUp(), QStringList{path("a.jpg")});
        QList<int> idle;
        const auto closeIdle = [&] {
            for (const int connection : std::as_const(idle))
                ::close(connection);
            idle.clear();
        };
        const auto cleanUp = qScopeGuard([&] {
            closeIdle();
            m_window.setChildProcessModifier({});
        });
        // More than the window has descriptors, made as fast as its queue takes them.
        QVERIFY(QTest::qWaitFor([&] {
            while (idle.size() <= 64) {
                const int connection = ConnectWithoutWaiting(socketPath());
                if (connection < 0)
                    return false;
                idle << connection;
            }
            return true;
        }, 20000));
        const bool someDropped = QTest::qWaitFor([&] {
            return std::any_of(idle.cbegin(), idle.cend(), [](int connection) {
                char byte = 0;
                return ::recv(connection, &byte, 1, MSG_DONTWAIT) == 0;
            });
        }, 20000);
        QVERIFY(someDropped);
        closeIdle();
        QCOMPARE(listedOnceUp(), QStringList{path("a.jpg")});
    }

private:
    QString path(const QString& relative) const { return m_files.filePath(relative); }
    QString socketPath() const { return m_runtime.filePath(QStringLiteral("tessaline/window")); }

    void startWindow(const QStringList& arguments)
    {
        m_window.setProcessEnvironment(m_environment);
        m_window.setWorkingDirectory(m_files.path());
        m_window.start(kProgram, arguments);
        QVERIFY(m_window.waitForStarted());
    }

    // The window's list, asked on its socket as soon as it listens there.
    QStringList listedOnceUp()
    {
        std::optional<QStringList> listed;
        const bool answered = QTest::qWaitFor([&] {
            listed = HandToRunningWindow(socketPath(), {}, kQueryTimeoutMs);
            return listed.has_value() || m_window.state() == QProcess::NotRunning;
        }, 20000);
        if (!answered || !listed)
            return {QStringLiteral("no window answered")};
        return *listed;
    }

    QTemporaryDir m_files;
    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    QProcessEnvironment m_environment;
    QProcess m_window;
};

QTEST_GUILESS_MAIN(TestOpenWith)
#include "test_openwith.moc"
