#include "commandline.h"

#include "tezoconfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>
#include <span>

namespace {

// The program's own options.
struct Options {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringList{QStringLiteral("v"), QStringLiteral("version")}};
    QCommandLineOption hidden{QStringLiteral("hidden")};
};

// Reads the program's own options from the arguments.
void parse(QCommandLineParser &parser, const Options &options, const QStringList &arguments)
{
    // Qt's own options are single-dash words ("-reverse", "-platform xcb"): read whole, never
    // as a bundle of one-letter options that would hold a "-v" or an "-h".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({options.help, options.version, options.hidden});
    // Options of Qt and of the platform are unknown here and stay for the application object:
    // the parse "fails" on them, and the options it knows are still read.
    static_cast<void>(parser.parse(arguments));
}

} // namespace

bool startHiddenRequested(const QStringList &arguments)
{
    const Options options;
    QCommandLineParser parser;
    parse(parser, options, arguments);
    return parser.isSet(options.hidden);
}

std::optional<QString> commandLineAnswer(const QStringList &arguments)
{
    const Options options;
    QCommandLineParser parser;
    parse(parser, options, arguments);

    if (parser.isSet(options.help)) {
        return QStringLiteral("Использование: tezo-crm [параметры]\n"
                              "\n"
                              "TEZO CRM — клиент CRM-сервиса для страховых агентов.\n"
                              "\n"
                              "Параметры:\n"
                              "  -h, --help       показать эту справку и выйти\n"
                              "  -v, --version    показать версию программы и выйти\n"
                              "  --hidden         запуститься без окна, со значком в области\n"
                              "                   уведомлений (так программа запускается\n"
                              "                   при входе в систему)\n"
                              "\n"
                              "Принимаются и стандартные параметры Qt (например, -platform).\n");
    }
    if (parser.isSet(options.version)) return QStringLiteral("TEZO CRM " TEZO_VERSION_STRING "\n");
    return std::nullopt;
}

bool answerCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (const char *argument : std::span(argv, static_cast<std::size_t>(argc))) {
        arguments.append(QString::fromLocal8Bit(argument));
    }
    const std::optional<QString> answer = commandLineAnswer(arguments);
    if (!answer) return false;
    const QByteArray text = answer->toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
    return true;
}
