/*
 * Runs device verification against real PAM: the tests write small service stacks into a temporary
 * directory and point PamDeviceAuth at it. A scripted prompt supplies the password, the stack
 * judges it, and verdictOf() folds the answer, the thrown kind or a missing end into one value to
 * compare. What the prompt recorded shows which reason was asked and which texts came back. A
 * stack has to be on disk before the verification starts. The last test leaves the stacks out and
 * calls the conversation callback directly with message lists built in memory.
 */
#include "pamconversation.h"
#include "pamdeviceauth.h"
#include "scriptedpasswordprompt.h"
#include "taskrunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = DeviceAuthError::Kind;

const QString Reason = QStringLiteral("Разблокируйте TEZO CRM");
// Non-ASCII letters and inner spaces check that the password arrives whole and in UTF-8. The
// wrong-password row types it without the last two characters.
const QString Password = QStringLiteral("пароль с пробелом 1");

// The outcome of one verification: verified, refused, or the kind of the error thrown.
enum class Verdict { Verified, Refused, NoHardware, NotEnrolled, Other, NotFinished };

// The order matters: the value may be read only once the task is known to have finished without an
// exception. An exception of a type other than DeviceAuthError also becomes NotFinished, which no
// row expects, so it fails the test.
Verdict verdictOf(const TaskOutcome<bool> &outcome)
{
    if (!outcome.finished) return Verdict::NotFinished;
    if (const auto error = outcome.errorAs<DeviceAuthError>()) {
        switch (error->kind()) {
        case Kind::NoHardware:
            return Verdict::NoHardware;
        case Kind::NotEnrolled:
            return Verdict::NotEnrolled;
        case Kind::Other:
            return Verdict::Other;
        }
    }
    if (outcome.error) return Verdict::NotFinished;
    return *outcome.value ? Verdict::Verified : Verdict::Refused;
}

} // namespace

Q_DECLARE_METATYPE(Verdict)

// The PAM verification against PAM configurations written by the test itself: stock modules
// that accept, refuse, report chosen errors, show texts, and check the typed password.
class TestPamDeviceAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each row gets its own configuration directory. Assigning the new one deletes the old
        // QTemporaryDir with its files, so no stack from an earlier row can be picked up.
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        // Checks that what arrives on standard input is exactly the expected password; PAM
        // hands the password over with a terminating NUL.
        writeFile(QStringLiteral("check-password.sh"),
            QStringLiteral("got=$(tr -d '\\000')\n[ \"$got\" = \"$(cat \"$1\")\" ]\n"));
        writeFile(QStringLiteral("expected"), Password);
    }

    // What each stack makes of the password typed into the dialog.
    void authenticate_data()
    {
        QTest::addColumn<QString>("stack"); // %1: the password check script, %2: its argument
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QStringList>("messages");

        // When the script accepts the password, success=1 skips one line, the deny, and pam_permit
        // ends the stack with success. When it does not, default=ignore drops that failure and the
        // requisite deny ends the stack. With quiet, pam_exec adds no text, so only the greeting
        // is expected. %u is left for PAM, as QString::arg() fills only numbered places.
        const QString checked = QStringLiteral(
            "auth optional pam_echo.so Проверка пароля для %u\n"
            "auth [success=1 default=ignore] pam_exec.so quiet expose_authtok /bin/sh %1 %2\n"
            "auth requisite pam_deny.so\n"
            "auth required pam_permit.so\n");
        const QStringList greeting{
            QStringLiteral("Проверка пароля для %1").arg(PamDeviceAuth::currentUserName())};
        // pam_debug returns the code named in its argument and also shows it as a text, so these
        // rows expect a message: "maxtries" gives "auth=maxtries".
        const auto debug = [](const char *code) {
            return QStringLiteral("auth required pam_debug.so auth=%1\n").arg(QLatin1String(code));
        };
        const auto said = [](const char *code) {
            return QStringList{QStringLiteral("auth=%1").arg(QLatin1String(code))};
        };

        QTest::newRow("accepts") << QStringLiteral("auth required pam_permit.so\n") << Password
                                 << Verdict::Verified << QStringList();
        QTest::newRow("refuses") << QStringLiteral("auth requisite pam_deny.so\n") << Password
                                 << Verdict::Refused << QStringList();
        QTest::newRow("right password") << checked << Password << Verdict::Verified << greeting;
        QTest::newRow("wrong password")
            << checked << QStringLiteral("пароль с пробелом") << Verdict::Refused << greeting;
        // An empty text is still an answer and reaches the stack, as the expected greeting shows;
        // only a missing answer cancels.
        QTest::newRow("empty password") << checked << QString() << Verdict::Refused << greeting;
        QTest::newRow("too many tries")
            << debug("maxtries") << Password << Verdict::Refused << said("maxtries");
        QTest::newRow("mechanism unavailable") << debug("authinfo_unavail") << Password
                                               << Verdict::NoHardware << said("authinfo_unavail");
        QTest::newRow("unknown user")
            << debug("user_unknown") << Password << Verdict::NotEnrolled << said("user_unknown");
        QTest::newRow("insufficient credentials")
            << debug("cred_insufficient") << Password << Verdict::NotEnrolled
            << said("cred_insufficient");
        QTest::newRow("system error")
            << debug("system_err") << Password << Verdict::Other << said("system_err");
        QTest::newRow("conversation error")
            << debug("conv_err") << Password << Verdict::Other << said("conv_err");
    }

    void authenticate()
    {
        QFETCH(QString, stack);
        QFETCH(QString, typed);
        QFETCH(Verdict, verdict);
        QFETCH(QStringList, messages);

        // Only the checked stack has places to fill. One arg() call with both paths fills them in
        // a single pass, so a "%2" inside the first path would not be replaced.
        if (stack.contains(QStringLiteral("%1"))) {
            stack = stack.arg(m_config->filePath(QStringLiteral("check-password.sh")),
                m_config->filePath(QStringLiteral("expected")));
        }
        writeFile(PamDeviceAuth::ServiceName, stack);
        ScriptedPasswordPrompt prompt(typed);
        PamDeviceAuth auth(&prompt, m_config->path());

        QCOMPARE(verdictOf(runTask(auth.authenticate(Reason), 15000)), verdict);
        QCOMPARE(prompt.reasons(), QStringList{Reason});
        // One finished check even when nothing was shown: for the silent stacks this expects a
        // list holding one empty list, not an empty list.
        QCOMPARE(prompt.finished(), QList<QStringList>{messages});
    }

    // A cancelled dialog ends the verification before PAM starts: the stack would leave a
    // mark if it ran, as it does when a password is given.
    void cancelledDialogStartsNoPam_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("cancelled") << false;
    }

    void cancelledDialogStartsNoPam()
    {
        QFETCH(bool, answered);
        const QString mark = m_config->filePath(QStringLiteral("started"));
        writeFile(PamDeviceAuth::ServiceName,
            QStringLiteral("auth required pam_exec.so quiet /usr/bin/touch %1\n").arg(mark));
        ScriptedPasswordPrompt prompt(answered ? std::optional(Password) : std::nullopt);
        PamDeviceAuth auth(&prompt, m_config->path());

        QCOMPARE(verdictOf(runTask(auth.authenticate(Reason), 15000)),
            answered ? Verdict::Verified : Verdict::Refused);
        // The answered row proves that the stack does leave the mark, so its absence after a
        // cancel means that PAM did not run.
        QCOMPARE(QFile::exists(mark), answered);
        // finish() reports a check that ran, so a cancelled prompt does not get the call.
        QCOMPARE(prompt.finished().size(), answered ? 1 : 0);
    }

    // Our service's stack when it is installed, the system's default stack otherwise.
    void serviceFallsBackToTheDefaultStack_data()
    {
        QTest::addColumn<bool>("ownInstalled");
        QTest::addColumn<QString>("service");
        QTest::addColumn<Verdict>("verdict");

        QTest::newRow("own service installed")
            << true << PamDeviceAuth::ServiceName << Verdict::Refused;
        QTest::newRow("own service missing")
            << false << PamDeviceAuth::FallbackServiceName << Verdict::Verified;
    }

    void serviceFallsBackToTheDefaultStack()
    {
        QFETCH(bool, ownInstalled);
        QFETCH(QString, service);
        QFETCH(Verdict, verdict);

        // The default stack is present in both rows and gives the opposite answer to our own, so
        // the verdict shows which stack really ran, not only which name was reported.
        writeFile(
            PamDeviceAuth::FallbackServiceName, QStringLiteral("auth required pam_permit.so\n"));
        if (ownInstalled) {
            writeFile(PamDeviceAuth::ServiceName, QStringLiteral("auth requisite pam_deny.so\n"));
        }
        ScriptedPasswordPrompt prompt(Password);
        PamDeviceAuth auth(&prompt, m_config->path());
        QCOMPARE(auth.serviceName(), service);
        QCOMPARE(verdictOf(runTask(auth.authenticate(Reason), 15000)), verdict);
    }

    // Supported when PAM starts with the stack that would verify; with no stack at all it is
    // not, and PAM is not even tried.
    void supportedWhenPamCanStart_data()
    {
        QTest::addColumn<QString>("file"); // null: no stack at all
        QTest::addColumn<QString>("stack");
        QTest::addColumn<bool>("supported");

        QTest::newRow("our stack") << PamDeviceAuth::ServiceName
                                   << QStringLiteral("auth required pam_permit.so\n") << true;
        QTest::newRow("default stack") << PamDeviceAuth::FallbackServiceName
                                       << QStringLiteral("auth required pam_permit.so\n") << true;
        QTest::newRow("no stack at all") << QString() << QString() << false;
    }

    void supportedWhenPamCanStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, stack);
        QFETCH(bool, supported);

        if (!file.isNull()) {
            writeFile(file, stack);
        }
        ScriptedPasswordPrompt prompt(Password);
        PamDeviceAuth auth(&prompt, m_config->path());
        const auto outcome = runTask(auth.isSupported(), 15000);
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.value, supported);
        // Asking for support must not open the password dialog.
        QVERIFY(prompt.reasons().isEmpty());
    }

    // PAM runs on a worker thread: while a module waits, the UI thread goes on, here to
    // be the one that lets the module finish.
    void checkDoesNotBlockTheCaller()
    {
        const QString fifo = m_config->filePath(QStringLiteral("go"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Opening the FIFO for both reading and writing keeps the open from waiting for a writer.
        // The read gives up after 10 seconds, and the script succeeds only on the line "go". It
        // runs under bash because read -t is not part of POSIX sh.
        writeFile(QStringLiteral("wait.sh"),
            QStringLiteral("exec 3<>\"$1\"\nread -t 10 -r line <&3\n[ \"$line\" = go ]\n"));
        writeFile(PamDeviceAuth::ServiceName,
            QStringLiteral("auth required pam_exec.so quiet /bin/bash %1 %2\n")
                .arg(m_config->filePath(QStringLiteral("wait.sh")), fifo));
        ScriptedPasswordPrompt prompt(Password);
        PamDeviceAuth auth(&prompt, m_config->path());

        auto running = auth.authenticate(Reason);
        QVERIFY(!running.isReady());
        int writer = -1;
        // A non-blocking open for writing fails until a reader has the FIFO open, so success means
        // that the script is already running. The event loop turns between the tries.
        QTRY_VERIFY(
            (writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK)) >= 0);
        QVERIFY(!running.isReady());
        // The newline completes the script's read. Without these bytes the read would time out
        // with an empty line, and the verdict could not be Verified.
        QCOMPARE(::write(writer, "go\n", 3), ssize_t(3));
        ::close(writer);
        QCOMPARE(verdictOf(runTask(std::move(running), 15000)), Verdict::Verified);
    }

    // The conversation on its own, with message lists no stock module sends.
    void conversation_data()
    {
        QTest::addColumn<QList<int>>("styles");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<bool>>("answeredWithPassword");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("refused");

        // Both hidden prompts get the password. The texts get no answer and are collected trimmed:
        // the third one loses its outer spaces and its newline.
        QTest::newRow("texts and two hidden prompts")
            << QList<int>{PAM_TEXT_INFO, PAM_PROMPT_ECHO_OFF, PAM_ERROR_MSG, PAM_PROMPT_ECHO_OFF}
            << QStringList{QStringLiteral("Приложите палец"), QStringLiteral("Password: "),
                   QStringLiteral(" Осталось 2 попытки \n"), QStringLiteral("PIN: ")}
            << int(PAM_SUCCESS) << QList<bool>{false, true, false, true}
            << QStringList{QStringLiteral("Приложите палец"), QStringLiteral("Осталось 2 попытки")}
            << false;
        QTest::newRow("markup stays text")
            << QList<int>{PAM_ERROR_MSG} << QStringList{QStringLiteral("<b>Счёт</b> заблокирован")}
            << int(PAM_SUCCESS) << QList<bool>{false}
            << QStringList{QStringLiteral("<b>Счёт</b> заблокирован")} << false;
        QTest::newRow("empty text is not shown")
            << QList<int>{PAM_TEXT_INFO} << QStringList{QStringLiteral("  ")} << int(PAM_SUCCESS)
            << QList<bool>{false} << QStringList() << false;
        // A prompt that echoes its input fails the whole call instead of getting the password. The
        // text before it is kept, and refusedPrompt() tells the cause.
        QTest::newRow("echoed prompt cannot be answered")
            << QList<int>{PAM_TEXT_INFO, PAM_PROMPT_ECHO_ON}
            << QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("login: ")}
            << int(PAM_CONV_ERR) << QList<bool>() << QStringList{QStringLiteral("Здравствуйте")}
            << true;
        // The hidden prompt comes first, yet no answers are handed out: one message that cannot be
        // handled fails the whole list.
        QTest::newRow("unknown style")
            << QList<int>{PAM_PROMPT_ECHO_OFF, 99}
            << QStringList{QStringLiteral("Password: "), QString()} << int(PAM_CONV_ERR)
            << QList<bool>() << QStringList() << true;
        // An empty list is an error too, but no prompt was turned down, so refused stays false.
        QTest::newRow("no messages") << QList<int>() << QStringList() << int(PAM_CONV_ERR)
                                     << QList<bool>() << QStringList() << false;
    }

    void conversation()
    {
        QFETCH(QList<int>, styles);
        QFETCH(QStringList, texts);
        QFETCH(int, status);
        QFETCH(QList<bool>, answeredWithPassword);
        QFETCH(QStringList, messages);
        QFETCH(bool, refused);

        std::vector<QByteArray> bytes;
        std::vector<pam_message> storage;
        for (qsizetype i = 0; i < styles.size(); ++i) {
            bytes.push_back(texts[i].toUtf8());
        }
        // storage points into bytes, and list points into storage, so all three must live until
        // the call returns. Addresses for list are taken only once storage is complete, because
        // push_back may move its elements.
        for (qsizetype i = 0; i < styles.size(); ++i) {
            storage.push_back(pam_message{styles[i], bytes[i].constData()});
        }
        std::vector<const pam_message *> list;
        for (const pam_message &message : storage) {
            list.push_back(&message);
        }
        PamConversation conversation(Password.toUtf8());
        // A marker that is not a usable address. After a failure the callback must have left it
        // alone or set null; any other value would be memory handed over together with an error.
        pam_response *responses = reinterpret_cast<pam_response *>(1);
        const pam_conv *conv = conversation.conv();
        QCOMPARE(conv->conv(int(list.size()), list.data(), &responses, conv->appdata_ptr), status);

        QCOMPARE(conversation.messages(), messages);
        QCOMPARE(conversation.refusedPrompt(), refused);
        if (status != PAM_SUCCESS) {
            QVERIFY(!responses || responses == reinterpret_cast<pam_response *>(1));
            return;
        }
        QVERIFY(responses);
        for (qsizetype i = 0; i < answeredWithPassword.size(); ++i) {
            const char *answer = responses[i].resp;
            QCOMPARE(answer ? QString::fromUtf8(answer) : QString(),
                answeredWithPassword[i] ? Password : QString());
            // By the PAM convention the caller owns the answers: each text, then the array itself,
            // is released with free(), which accepts the null of a message without an answer.
            std::free(responses[i].resp);
        }
        std::free(responses);
    }

private:
    // Writes UTF-8 text into the current configuration directory and replaces a file of the same
    // name. The QFile is closed, and so flushed, on return, before PAM or a script reads it.
    void writeFile(const QString &name, const QString &text)
    {
        QFile file(m_config->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(text.toUtf8()) >= 0);
    }

    std::unique_ptr<QTemporaryDir> m_config;
};

QTEST_GUILESS_MAIN(TestPamDeviceAuth)
#include "tst_pamdeviceauth.moc"
