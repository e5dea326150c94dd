// dgh-logger as a lab runs it: the real program against the module simulator on a
// pseudo-terminal, its rows, its messages on standard error and its answers to signals.
#include "LoggerOptions.h"
#include "ModuleSimulator.h"

#include "SealCheck.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

namespace {
constexpr int kHeaderLines = 16;

struct Logger {
    QProcess process;
    QString errors;
    QString anchors; // the seal anchors, told apart from what went wrong

    void start(const QStringList& arguments) {
        process.start(QStringLiteral(DGH_LOGGER), arguments);
        QVERIFY(process.waitForStarted());
    }
    const QString& readErrors() {
        for (const QString& line : QString::fromLocal8Bit(process.readAllStandardError())
                                       .split(u'\n', Qt::SkipEmptyParts))
            (line.contains(QLatin1String(" Seal anchor {")) ? anchors : errors) += line + u'\n';
        return errors;
    }
    // The log against its seal and the anchors told.
    QString verdict(const QString& log, const QTemporaryDir& dir) {
        readErrors();
        const QString told = dir.filePath(QStringLiteral("anchors.txt"));
        QFile file(told);
        file.open(QIODevice::WriteOnly);
        file.write(anchors.toUtf8());
        file.close();
        QString why;
        const QList<SealAnchor> list = readAnchors(told, &why);
        return checkSeal(log, &list).text;
    }
    void signal(int number) { ::kill(pid_t(process.processId()), number); }
};

// A row's eleven items; the last is quoted text, which holds a comma on a German machine.
QList<QByteArray> rowItems(const QByteArray& row) {
    const qsizetype text = row.lastIndexOf(",\"");
    return row.left(text).split(',') << row.mid(text + 1);
}

QList<QByteArray> lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> out = file.readAll().split('\n');
    out.removeLast(); // after the last line end
    return out;
}
} // namespace

class TestLogger : public QObject {
    Q_OBJECT
private slots:
    void init();
    void badOptionsExitWithoutOpeningAnything();
    void theCommandLineWinsOverTheConfigFile();
    void rowsAsTheWindowWritesThem_data();
    void rowsAsTheWindowWritesThem();
    void aFailingModuleIsToldTwiceAndStillRead();
    void signalsRotateAndEndTheLog();

private:
    QStringList commonArguments() const {
        return {QStringLiteral("--device"),   QString::fromStdString(m_simulator->devicePath()),
                QStringLiteral("--settings"), m_dir->filePath(QStringLiteral("settings.ini")),
                QStringLiteral("--log"),      m_log};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ModuleSimulator> m_simulator;
    QString m_log;
};

void TestLogger::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_simulator = std::make_unique<ModuleSimulator>(7);
    QVERIFY(m_simulator->start());
    m_log = m_dir->filePath(QStringLiteral("rig.csv"));
}

void TestLogger::badOptionsExitWithoutOpeningAnything() {
    const QString fifo = m_dir->filePath(QStringLiteral("ca.fifo"));
    QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString huge = m_dir->filePath(QStringLiteral("huge.conf"));
    QFile sparse(huge);
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(3) << 30));
    sparse.close();
    const QString config = m_dir->filePath(QStringLiteral("bad.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("rate=100\nspeed=fast\n");
    file.close();
    const QList<QStringList> bad = {
        {QStringLiteral("--rate"), QStringLiteral("50")},
        {QStringLiteral("--rate"), QStringLiteral("1e3")},
        {QStringLiteral("--groups"), QStringLiteral("flow,temp")},
        {QStringLiteral("--interval"), QStringLiteral("0,5")},
        {QStringLiteral("--time"), QStringLiteral("ISO8601")},
        {QStringLiteral("--probe2-therm"), QStringLiteral("4")},
        {QStringLiteral("--duration")},
        {QStringLiteral("--colour")},
        {QStringLiteral("--config"), config},
        {QStringLiteral("--config"), m_dir->filePath(QStringLiteral("missing.conf"))},
        // No limit, deadband, delay or silence that is not a finite number in range.
        {QStringLiteral("--therm-silent"), QStringLiteral("nan")},
        {QStringLiteral("--flow-silent"), QStringLiteral("inf")},
        {QStringLiteral("--t1-high"), QStringLiteral("inf")},
        {QStringLiteral("--t1-deadband"), QStringLiteral("nan")},
        {QStringLiteral("--t1-delay"), QStringLiteral("1e6")},
        {QStringLiteral("--duration"), QStringLiteral("31622401")},
        {QStringLiteral("--mqtt"), QStringLiteral("mqtt://127.0.0.1:0")},
        // A FIFO, a folder or an endless device is no certificate file.
        {QStringLiteral("--mqtt-ca"), m_dir->path()},
        {QStringLiteral("--mqtt-ca"), QStringLiteral("/dev/zero")},
        {QStringLiteral("--mqtt-ca"), fifo},
        {QStringLiteral("--config"), huge},
    };
    for (const QStringList& arguments : bad) {
        Logger logger;
        logger.start(commonArguments() + arguments);
        QVERIFY(logger.process.waitForFinished(5000));
        QCOMPARE(logger.process.exitCode(), 2);
        const QStringList said = logger.readErrors().split('\n', Qt::SkipEmptyParts);
        QVERIFY2(said.size() == 1 && said[0].startsWith(QStringLiteral("dgh-logger: ")),
                 qPrintable(arguments.join(' ') + ": " + logger.errors));
        QVERIFY(!QFile::exists(m_log));
    }
    // A password in the URL, a hostile value: one line, neither the password nor raw controls.
    for (const QString& value : {QStringLiteral("mqtt://bob:s3cret@h:1883"),
                                 QStringLiteral("\x1b[2J") + QString(5000, u'x')}) {
        Logger logger;
        logger.start(commonArguments() << QStringLiteral("--mqtt") << value);
        QVERIFY(logger.process.waitForFinished(5000));
        QCOMPARE(logger.process.exitCode(), 2);
        const QString said = logger.readErrors();
        QVERIFY2(!said.contains(QStringLiteral("s3cret")) && !said.contains(u'\x1b') &&
                     said.size() < 400 && said.count(u'\n') == 1,
                 qPrintable(said));
    }
    // A log that cannot be opened, at a path holding a terminal's command: one plain line.
    {
        Logger logger;
        logger.start(commonArguments().mid(0, 4) +
                     QStringList{QStringLiteral("--log"),
                                 m_dir->filePath(QStringLiteral("no\x1b[2J\nfolder/rig.csv"))});
        QVERIFY(logger.process.waitForFinished(5000));
        QCOMPARE(logger.process.exitCode(), 1);
        const QString said = logger.readErrors();
        QVERIFY2(said.count(u'\n') == 1 && !said.contains(u'\x1b') &&
                     said.contains(QStringLiteral("\\x1b[2J")),
                 qPrintable(said));
    }
    // A device that is no port: exit 1, with the window's words.
    Logger logger;
    logger.start({QStringLiteral("--device"), m_dir->path(), QStringLiteral("--log"), m_log});
    QVERIFY(logger.process.waitForFinished(5000));
    QCOMPARE(logger.process.exitCode(), 1);
    QVERIFY(logger.readErrors().contains(QStringLiteral("Invalid ComPort #")));
    QVERIFY(!QFile::exists(m_log));
}

void TestLogger::theCommandLineWinsOverTheConfigFile() {
    const QString config = m_dir->filePath(QStringLiteral("rig.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# a "
               "rig\n[General]\nrate=250\ngroups=ph,therm\ninterval=0.5\noverwrite=true\nlog=/tmp/"
               "x.csv\ntime=iso\n");
    file.close();
    const auto parsed =
        parseLoggerOptions({QStringLiteral("dgh-logger"), QStringLiteral("--config"), config,
                            QStringLiteral("--rate=500")});
    const auto* options = std::get_if<LoggerOptions>(&parsed);
    QVERIFY(options);
    QCOMPARE(options->rateMs, 500);
    QCOMPARE(options->groups, (std::set<Group>{Group::Ph, Group::Therm}));
    QCOMPARE(options->intervalMs, 500);
    QVERIFY(!options->append);
    QCOMPARE(options->logPath, QStringLiteral("/tmp/x.csv"));
    QVERIFY(options->isoTime);

    // A password file others may read is used, with a warning; the owner's alone, without.
    const QString password = m_dir->filePath(QStringLiteral("password"));
    QFile secret(password);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("s3cret\nignored\n");
    secret.close();
    for (const auto mode : {QFileDevice::ReadOwner | QFileDevice::ReadGroup,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner}) {
        QVERIFY(secret.setPermissions(mode));
        const auto read = parseLoggerOptions(
            {QStringLiteral("dgh-logger"), QStringLiteral("--mqtt-password-file"), password});
        const auto* withPassword = std::get_if<LoggerOptions>(&read);
        QVERIFY(withPassword);
        QCOMPARE(withPassword->publish.password, QStringLiteral("s3cret"));
        QCOMPARE(withPassword->warnings.size(), mode & QFileDevice::ReadGroup ? 1 : 0);
        // The configuration the audit trail keeps names the broker and user, never a password.
        LoggerOptions audited = *withPassword;
        audited.publish.url = QStringLiteral("mqtt://bob:s3cret@broker.lab:1883");
        audited.publish.user = QStringLiteral("bob");
        QVERIFY(configurationText(audited).contains(
            QStringLiteral("publishing off; mqtt://bob:***@broker.lab:1883; station ")));
        QVERIFY(!configurationText(audited).contains(QStringLiteral("s3cret")));
    }
}

void TestLogger::rowsAsTheWindowWritesThem_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("fewest");
    QTest::addColumn<int>("most");
    QTest::newRow("0.1 s, every group at 100 ms") << "0.1" << 2.0 << 17 << 21;
    QTest::newRow("1 s") << "1" << 3.5 << 2 << 4;
}

void TestLogger::rowsAsTheWindowWritesThem() {
    QFETCH(QString, interval);
    QFETCH(double, seconds);
    QFETCH(int, fewest);
    QFETCH(int, most);
    m_simulator->setReply('1', "*+00021.50");
    Logger logger;
    logger.start(commonArguments() + QStringList{QStringLiteral("--rate"), QStringLiteral("100"),
                                                 QStringLiteral("--interval"), interval,
                                                 QStringLiteral("--duration"),
                                                 QString::number(seconds)});
    QVERIFY(logger.process.waitForFinished(int(seconds * 1000) + 5000));
    QCOMPARE(logger.process.exitCode(), 0);
    QCOMPARE(logger.readErrors(), QString());
    // The log's first seal and its last, at the close, are told; so is each line of the audit
    // trail (the program started and stopped, logging started and stopped).
    QCOMPARE(logger.anchors.count(QStringLiteral("rig.csv\"")), 2);
    QVERIFY2(logger.verdict(m_log, *m_dir).contains(QLatin1String("; agrees with 2 of 2 anchors")),
             qPrintable(logger.verdict(m_log, *m_dir)));
    const QString audit = m_dir->filePath(QStringLiteral("audit.csv"));
    QVERIFY2(logger.verdict(audit, *m_dir).contains(QLatin1String("; agrees with 4 of 4 anchors")),
             qPrintable(logger.verdict(audit, *m_dir)));
    const QList<QByteArray> file = lines(m_log);
    const qsizetype rows = file.size() - kHeaderLines;
    QVERIFY2(rows >= fewest && rows <= most, qPrintable(QString::number(rows)));
    // The window's header, in the region's numbers, then rows with a full stop.
    QCOMPARE(file[1], QByteArrayLiteral("\"Corvik pH probe Logging Program\",#") +
                          QDate::currentDate().toString(Qt::ISODate).toLatin1() + "#\r");
    QCOMPARE(file[4], ("\"Probe 1 Offset: " + QLocale().toString(2.5777) + "\"\r").toLatin1());
    for (const QByteArray& row : file.mid(kHeaderLines)) {
        const QList<QByteArray> items = rowItems(row.chopped(1));
        QCOMPARE(items.size(), 11);
        QCOMPARE(items[1], QByteArrayLiteral("21.5"));
        bool ok = false;
        QVERIFY(items[6].toDouble(&ok) > 4 && ok);                    // pH 1, compensated
        QVERIFY(items[10].startsWith('"') && items[10] != "\"000\""); // the total as shown
    }
}

void TestLogger::aFailingModuleIsToldTwiceAndStillRead() {
    Logger logger;
    // 30 days: more milliseconds than a timer's interval holds.
    logger.start(commonArguments() +
                 QStringList{QStringLiteral("--rate"), QStringLiteral("100"),
                             QStringLiteral("--groups"), QStringLiteral("therm"),
                             QStringLiteral("--duration"), QStringLiteral("2592000")});
    QTRY_VERIFY(m_simulator->frames().size() >= 3);
    m_simulator->setFault('3', ModuleSimulator::Fault::Silent);
    QTRY_VERIFY(logger.readErrors().contains(QStringLiteral("No valid return from thermistor 3")));
    m_simulator->clearFrames();
    const auto readsOf3 = [this] {
        const std::vector<std::string> frames = m_simulator->frames();
        return std::count(frames.begin(), frames.end(), "$3RD");
    };
    QTRY_VERIFY(readsOf3() >= 3); // still read every cycle
    m_simulator->setFault('3', ModuleSimulator::Fault::None);
    QTRY_VERIFY(logger.readErrors().contains(QStringLiteral("Module 3 answers again after")));
    logger.signal(SIGTERM);
    QVERIFY(logger.process.waitForFinished(5000));
    QCOMPARE(logger.process.exitCode(), 0);
    const QStringList said = logger.readErrors().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(said.size(), 2);
    // Each line starts with its ISO date and time.
    QVERIFY(QDateTime::fromString(said[0].section(' ', 0, 0), Qt::ISODateWithMs).isValid());
}

void TestLogger::signalsRotateAndEndTheLog() {
    Logger logger;
    // A duration past what one timer holds (49.7 days of milliseconds) runs on.
    logger.start(commonArguments() +
                 QStringList{QStringLiteral("--rate"), QStringLiteral("100"),
                             QStringLiteral("--interval"), QStringLiteral("0.1"),
                             QStringLiteral("--duration"), QStringLiteral("4294968")});
    QTRY_VERIFY(lines(m_log).size() > kHeaderLines + 2);
    // Rotated: moved away, then told.
    const QString rotated = m_log + QStringLiteral(".1");
    QVERIFY(QFile::rename(m_log, rotated));
    logger.signal(SIGHUP);
    QTRY_VERIFY(lines(m_log).size() > kHeaderLines + 2);
    QVERIFY(lines(m_log)[1].startsWith("\"Corvik pH probe Logging Program\""));
    // Told again with nothing moved: the same file goes on, without a second header.
    for (int i = 0; i < 5; ++i)
        logger.signal(SIGHUP);
    const qsizetype before = lines(m_log).size();
    QTRY_VERIFY(lines(m_log).size() > before + 3);
    QCOMPARE(lines(m_log).count("\"Version: 2.2\"\r"), 1);
    QElapsedTimer stopping;
    stopping.start();
    logger.signal(SIGTERM);
    QVERIFY(logger.process.waitForFinished(5000));
    QCOMPARE(logger.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(logger.process.exitCode(), 0);
    for (const QString& path : {rotated, m_log}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        QVERIFY(all.endsWith("\"\r\n")); // the last row whole
        const QList<QByteArray> last = rowItems(all.chopped(2).split('\n').last());
        QCOMPARE(last.size(), 11);
    }
    QCOMPARE(logger.readErrors(), QString());
    // The new file's seals agree with its anchors; the old file's are passed over.
    QVERIFY2(logger.verdict(m_log, *m_dir).startsWith(QLatin1String("intact:")),
             qPrintable(logger.verdict(m_log, *m_dir)));
    QVERIFY2(logger.anchors.count(QStringLiteral("rig.csv\"")) >= 2, qPrintable(logger.anchors));
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
