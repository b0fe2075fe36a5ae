// Qt
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// Local
#include "instance/instanceprotocol.h"
#include "instance/instanceserver.h"
#include "instance/instancesocket.h"

using namespace tessaline;

namespace {
// What a read left in the stream's status: Ok for a message taken whole, ReadPastEnd while a part
// is missing, ReadCorruptData for a message turned away.
using Status = QDataStream::Status;

// Message pieces as QDataStream writes them: big-endian numbers, texts as a byte count and UTF-16.
QByteArray Number(quint32 value)
{
    // Writes the four bytes most significant first, so Number(1) gives the bytes 00 00 00 01, as
    // QDataStream writes a quint32.
    QByteArray bytes(sizeof value, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Gives a text as QDataStream writes a QString: a four-byte count of bytes, then two bytes per
// UTF-16 unit. For "/a" that is the count 4 and four bytes, eight bytes in all; a surrogate pair
// counts as two units, four bytes.
QByteArray Utf16(const QString& text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return Number(quint32(bytes.size())) + bytes;
}

// The first four bytes of any encoded request, taken from the encoder so that rows can build
// messages by hand without spelling the kind out.
const QByteArray kRequestKind = EncodeOpenRequest({}).left(4);
const QByteArray kReplyKind = EncodeOpenReply({}).left(4);
// A length of all ones is how QDataStream marks a null QString, with no bytes after it.
const QByteArray kNullText = Number(0xffffffff);
const QStringList kTwoPaths{QStringLiteral("/home/u/a.jpg"), QStringLiteral("/home/u/b c.jpg")};

// The stream's status after the read, and how many bytes the read left in the device.
struct ReadOutcome
{
    Status status;
    qint64 left;
};

// Takes the bytes by value because QBuffer reads from a QByteArray it is pointed at. The returned
// left counts what the read did not consume, so a reader that waits for more must leave its input
// where it was.
template <typename Read>
ReadOutcome ReadFrom(QByteArray bytes, Read read)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QDataStream stream(&device);
    read(stream);
    return {stream.status(), device.bytesAvailable()};
}

// The four columns every reader row shares; readsReply_data adds accepted after them, so its rows
// give their values in that order.
void AddCommonColumns()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<qint64>("left");
}

// A listening server whose window takes every path; the paths it was handed are kept.
class ListeningWindow
{
public:
    // The server's socket lies in the temporary folder, and its handler records each list before
    // replying with the same list, so every path counts as taken.
    ListeningWindow()
        : m_server(m_folder.filePath(QStringLiteral("window")), [this](const QStringList& paths, const InstanceServer::Reply& reply) {
            m_handed << paths;
            reply(paths);
        })
    {
    }
    // False when the temporary folder could not be made, so a test fails at listen rather than
    // later at connect.
    bool listen() { return m_folder.isValid() && m_server.listen(); }
    QString path() const { return m_folder.filePath(QStringLiteral("window")); }
    const QList<QStringList>& handed() const { return m_handed; }

private:
    // Declared before m_server so that it exists when m_server's constructor asks it for a path;
    // swapping the two would build the server from a folder not yet made.
    QTemporaryDir m_folder;
    InstanceServer m_server;
    QList<QStringList> m_handed;
};
}

// QTest columns need a registered type; without this the Status columns do not compile.
Q_DECLARE_METATYPE(QDataStream::Status)

// The socket's messages come from any program that can connect: whatever bytes arrive, the reader
// takes a message only when it is whole and well formed, turns anything else away at the first
// byte that shows it, and holds no more than the bytes that arrived.
class TestInstanceProtocol : public QObject
{
    Q_OBJECT

private slots:
    void readsRequest_data()
    {
        AddCommonColumns();
        const QByteArray valid = EncodeOpenRequest(kTwoPaths);
        // The kind and a count of one, eight bytes, so the rows after it vary only the single path
        // that follows.
        const QByteArray header = kRequestKind + Number(1);
        QTest::newRow("two paths") << valid << Status::Ok << kTwoPaths << qint64(0);
        QTest::newRow("no paths") << EncodeOpenRequest({}) << Status::Ok << QStringList() << qint64(0);
        QTest::newRow("non-ASCII and a surrogate pair")
            << EncodeOpenRequest({QStringLiteral("/Bilder/Größe 😀.jpg")}) << Status::Ok
            << QStringList{QStringLiteral("/Bilder/Größe 😀.jpg")} << qint64(0);
        QTest::newRow("a null text is an empty path") << header + kNullText << Status::Ok << QStringList{QString()}
                                                      << qint64(0);
        // A whole message is taken and the seven bytes of "garbage" after it stay in the device
        // for the next read.
        QTest::newRow("the next message is left in the stream")
            << valid + "garbage" << Status::Ok << kTwoPaths << qint64(7);

        QTest::newRow("empty") << QByteArray() << Status::ReadPastEnd << QStringList() << qint64(0);
        // Each row that waits for more leaves every byte it was given, so left equals the size of
        // its input.
        QTest::newRow("half the kind") << kRequestKind.left(2) << Status::ReadPastEnd << QStringList() << qint64(2);
        QTest::newRow("no count") << kRequestKind << Status::ReadPastEnd << QStringList() << qint64(4);
        // Ten bytes are the kind, the count and two of the four bytes of the first path's length.
        QTest::newRow("cut in a length") << valid.left(10) << Status::ReadPastEnd << QStringList() << qint64(10);
        QTest::newRow("cut in a path") << valid.chopped(3) << Status::ReadPastEnd << QStringList()
                                       << qint64(valid.size() - 3);
        // The kind, a count, one length and "/a" are 4 + 4 + 4 + 4 = 16 bytes; a large count is
        // only waited on, not turned away, while it could still fit.
        QTest::newRow("many paths claimed, few sent")
            << kRequestKind + Number(1000000) + Utf16(QStringLiteral("/a")) << Status::ReadPastEnd << QStringList()
            << qint64(16);
        // Eight header bytes, four of length and "ab" make 14. A byte count of 2 *
        // kMaxOpenPathLength is the longest path still allowed, so the reader waits; two bytes
        // more, one unit over, are turned away in the row below.
        QTest::newRow("a long path claimed, a little sent")
            << header + Number(2 * kMaxOpenPathLength) + "ab" << Status::ReadPastEnd << QStringList() << qint64(14);

        // A message that opens with the other kind is turned away at its first bytes instead of
        // being read as a request.
        QTest::newRow("the reply's kind") << EncodeOpenReply({true, kTwoPaths}) << Status::ReadCorruptData
                                          << QStringList() << qint64(-1);
        QTest::newRow("text in place of the kind") << QByteArray("/home/u/a.jpg\n") << Status::ReadCorruptData
                                                   << QStringList() << qint64(-1);
        QTest::newRow("more paths than any list holds") << kRequestKind + Number(0xfffffffe) << Status::ReadCorruptData
                                                        << QStringList() << qint64(-1);
        QTest::newRow("a path longer than any list holds")
            << header + Number(0xfffffffe) << Status::ReadCorruptData << QStringList() << qint64(-1);
        QTest::newRow("a path longer than any the system takes")
            << header + Number(2 * kMaxOpenPathLength + 2) << Status::ReadCorruptData << QStringList() << qint64(-1);
        // Three bytes cannot be whole two-byte UTF-16 units, so the length alone shows the message
        // is wrong.
        QTest::newRow("odd byte count (UTF-8 sent as UTF-16)")
            << header + Number(3) + "a.j" << Status::ReadCorruptData << QStringList() << qint64(-1);
        QTest::newRow("lone surrogate") << header + Number(2) + QByteArray("\xd8\x3d", 2) << Status::ReadCorruptData
                                        << QStringList() << qint64(-1);
        QTest::newRow("reversed surrogate pair") << header + Number(4) + QByteArray("\xde\x00\xd8\x3d", 4)
                                                 << Status::ReadCorruptData << QStringList() << qint64(-1);
    }

    // left is -1 where a turned-away message may leave any part of itself: the socket is dropped.
    void readsRequest()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Status, status);
        QFETCH(QStringList, paths);
        QFETCH(qint64, left);
        // Empty unless the reader returned a list; the check below ties a returned list to an Ok
        // status and nothing else.
        std::optional<QStringList> read;
        const ReadOutcome outcome = ReadFrom(bytes, [&](QDataStream& stream) { read = ReadOpenRequest(stream); });
        QCOMPARE(outcome.status, status);
        QCOMPARE(read.has_value(), status == Status::Ok);
        if (read)
            QCOMPARE(*read, paths);
        // Only rows with a known remainder check it.
        if (left >= 0)
            QCOMPARE(outcome.left, left);
    }

    void readsReply_data()
    {
        AddCommonColumns();
        // Added after the common columns, so it is the last value in each reply row.
        QTest::addColumn<bool>("accepted");
        const QByteArray valid = EncodeOpenReply({true, kTwoPaths});
        QTest::newRow("taken, with the list") << valid << Status::Ok << kTwoPaths << qint64(0) << true;
        QTest::newRow("turned away") << EncodeOpenReply({false, {}}) << Status::Ok << QStringList() << qint64(0)
                                     << false;
        // The four kind bytes alone: the flag has not arrived.
        QTest::newRow("no flag") << kReplyKind << Status::ReadPastEnd << QStringList() << qint64(4) << false;
        // Five bytes are the kind and the one-byte flag, with no count of paths yet.
        QTest::newRow("no list") << valid.left(5) << Status::ReadPastEnd << QStringList() << qint64(5) << false;
        QTest::newRow("cut in a path") << valid.chopped(1) << Status::ReadPastEnd << QStringList()
                                       << qint64(valid.size() - 1) << false;
        QTest::newRow("the request's kind") << EncodeOpenRequest(kTwoPaths) << Status::ReadCorruptData << QStringList()
                                            << qint64(-1) << false;
        // A flag byte other than those of the taken and turned-away replies is refused, even with
        // a well-formed empty list after it.
        QTest::newRow("a flag that is neither") << kReplyKind + '\x02' + Number(0) << Status::ReadCorruptData
                                                << QStringList() << qint64(-1) << false;
        QTest::newRow("more paths than any list holds")
            << kReplyKind + '\x01' + Number(0xffffffff) << Status::ReadCorruptData << QStringList() << qint64(-1)
            << false;
        // Kind, flag, a count of one, a length of one and one byte: an odd length, as in the
        // request rows.
        QTest::newRow("odd byte count") << kReplyKind + '\x01' + Number(1) + Number(1) + "x" << Status::ReadCorruptData
                                        << QStringList() << qint64(-1) << false;
    }

    void readsReply()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Status, status);
        QFETCH(QStringList, paths);
        QFETCH(qint64, left);
        QFETCH(bool, accepted);
        std::optional<OpenReply> read;
        const ReadOutcome outcome = ReadFrom(bytes, [&](QDataStream& stream) { read = ReadOpenReply(stream); });
        QCOMPARE(outcome.status, status);
        QCOMPARE(read.has_value(), status == Status::Ok);
        if (read) {
            QCOMPARE(read->accepted, accepted);
            QCOMPARE(read->listed, paths);
        }
        if (left >= 0)
            QCOMPARE(outcome.left, left);
    }

    // However a message is cut, nothing of it is taken until the rest arrives.
    void everyCutWaitsForTheRest()
    {
        const QByteArray request = EncodeOpenRequest(kTwoPaths);
        const QByteArray reply = EncodeOpenReply({true, kTwoPaths});
        // Every prefix from zero bytes up to one short of the whole message must wait and leave
        // all its bytes, so nothing half read is ever kept.
        for (qsizetype cut = 0; cut < request.size(); ++cut) {
            const ReadOutcome outcome = ReadFrom(request.left(cut), [](QDataStream& stream) { ReadOpenRequest(stream); });
            QCOMPARE(outcome.status, Status::ReadPastEnd);
            QCOMPARE(outcome.left, cut);
        }
        for (qsizetype cut = 0; cut < reply.size(); ++cut) {
            const ReadOutcome outcome = ReadFrom(reply.left(cut), [](QDataStream& stream) { ReadOpenReply(stream); });
            QCOMPARE(outcome.status, Status::ReadPastEnd);
            QCOMPARE(outcome.left, cut);
        }
    }

    void windowDropsAGarbledConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("/home/u/a.jpg\n");
        QTest::newRow("more paths than any list holds") << kRequestKind + Number(0xfffffffe);
        // A count of one and an even length, so only the size, not an odd byte count, shows the
        // window the message is wrong.
        QTest::newRow("a path longer than any list holds") << kRequestKind + Number(1) + Number(0x7ffffffe);
    }

    // The window reads a request as it arrives: every byte is taken once, when it comes, and never
    // read again with the next (a large request would otherwise be read over and over).
    void windowReadsARequestByteByByteOnce()
    {
        const qsizetype messageSize = EncodeOpenRequest(kTwoPaths).size();
        const QByteArray arrives = EncodeOpenRequest(kTwoPaths) + "next";
        // A QBuffer stands in for the socket: each byte is written at the end and the position set
        // back to where the reader stopped, as new bytes arrive on a real socket.
        QBuffer socket;
        socket.open(QIODevice::ReadWrite);
        OpenRequestReader reader;
        for (qsizetype i = 0; i < arrives.size(); ++i) {
            const qint64 readTo = socket.pos();
            socket.seek(socket.size());
            socket.write(arrives.mid(i, 1));
            socket.seek(readTo);
            reader.readFrom(socket);
            // Until the message is whole the position follows every arrived byte, so the reader
            // keeps what it took instead of rewinding; after that it stays at messageSize and the
            // four bytes of "next" are left unread.
            QCOMPARE(socket.pos(), std::min(i + 1, messageSize));
        }
        QCOMPARE(reader.state(), OpenRequestReader::State::Whole);
        QCOMPARE(reader.paths(), kTwoPaths);
    }

    // The socket is made in the runtime folder the session names; a relative one would be the
    // folder each start happens to run in, and counts as none.
    void socketLivesInTheRuntimeFolder_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("absolute") << m_runtime.path() << true;
        QTest::newRow("relative") << QStringLiteral("tessaline-runtime") << false;
        QTest::newRow("unset") << QString() << false;
    }

    void socketLivesInTheRuntimeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, inRuntime);
        // An empty environment, not the process's own, so the result does not depend on the
        // session the test runs in.
        QProcessEnvironment variables;
        // The unset row leaves the variable out entirely rather than setting it to an empty value.
        if (!runtime.isNull())
            variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const QString socketPath = InstanceSocketPath(variables);
        // The path is absolute in all three rows, even when the variable is relative or absent.
        QVERIFY(QDir::isAbsolutePath(socketPath));
        QCOMPARE(socketPath.startsWith(m_runtime.path() + QStringLiteral("/tessaline/")), inRuntime);
        // A relative runtime folder must not have been created in the working directory.
        QVERIFY(!QFileInfo::exists(QStringLiteral("tessaline-runtime")));
    }

    // The window neither waits for the rest of a message it turned away nor hears of its paths.
    void windowDropsAGarbledConnection()
    {
        QFETCH(QByteArray, bytes);
        ListeningWindow window;
        QVERIFY(window.listen());
        QLocalSocket start;
        start.connectToServer(window.path());
        QVERIFY(start.waitForConnected(5000));
        // The spy is made before the write so a disconnect that comes at once is not missed.
        QSignalSpy dropped(&start, &QLocalSocket::disconnected);
        start.write(bytes);
        // A window that waited for the rest of the message would keep the connection, and this
        // wait would time out.
        QVERIFY(dropped.wait(5000));
        QVERIFY(window.handed().isEmpty());
    }

private:
    // Made once per test object, so the absolute row in the data function and the check in the
    // test name the same folder.
    QTemporaryDir m_runtime;
};

QTEST_GUILESS_MAIN(TestInstanceProtocol)
#include "test_instanceprotocol.moc"
