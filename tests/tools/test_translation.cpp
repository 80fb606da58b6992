// hy3tool's Japanese translation: every message of the tool's sources has one, and each keeps the
// placeholders of its source, so that no number, line or file name drops out of a translated message.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {
// The result is a set, so a translation may reorder or repeat placeholders: "%1, line %2: %3"
// gives %1, %2 and %3 in whatever order they stand.
QSet<QString> placeholders(const QString& text) {
    QSet<QString> found;
    for (const auto& m : QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text))
        found.insert(m.captured());
    return found;
}
} // namespace

class TranslationTest : public QObject {
    Q_OBJECT
  private slots:
    void everyMessageIsTranslated() {
        // The kept translation brought up to date with the sources as they are now.
        QTemporaryDir dir;
        const QString ts = dir.filePath(QStringLiteral("hy3tool_ja.ts"));
        // lupdate rewrites the file it is given, so it works on a copy and the source tree stays
        // as it is.
        QVERIFY(QFile::copy(QStringLiteral(FB_SOURCE_DIR "/tools/translations/hy3tool_ja.ts"), ts));
        // QFile::copy takes the permissions along; a read-only source tree would leave a copy that
        // lupdate cannot write.
        QVERIFY(QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner));
        // With -no-obsolete, entries whose message is gone from the sources are dropped and not
        // checked below.
        QStringList args{QStringLiteral("-locations"), QStringLiteral("none"),
                         QStringLiteral("-no-obsolete")};
        const QDir tools(QStringLiteral(FB_SOURCE_DIR "/tools"));
        for (const QString& source : tools.entryList({QStringLiteral("*.cpp")}, QDir::Files))
            args << tools.filePath(source);
        args << QStringLiteral("-ts") << ts;
        QProcess lupdate;
        lupdate.start(QStringLiteral(LUPDATE), args);
        QVERIFY(lupdate.waitForFinished(60000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

        QFile file(ts);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString source;
        int messages = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"source") {
                // In a ts file the source comes before its translation within each message, so
                // this text belongs to the next translation element met.
                source = xml.readElementText();
            } else if (xml.name() == u"translation") {
                // lupdate marks messages it has just added as unfinished. The attribute is read
                // first, because readElementText() moves the reader on to the end tag.
                const bool unfinished = xml.attributes().value(QStringLiteral("type")) == u"unfinished";
                const QString translation = xml.readElementText();
                QVERIFY2(!unfinished && !translation.isEmpty(), qPrintable("untranslated: " + source));
                QVERIFY2(placeholders(translation) == placeholders(source),
                         qPrintable(source + " -> " + translation));
                ++messages;
            }
        }
        // atEnd() is also true after an XML error, so a broken file would otherwise end the loop
        // early and pass.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Without this, a run that found no messages would pass with nothing checked.
        QVERIFY(messages > 0);
    }
};

QTEST_GUILESS_MAIN(TranslationTest)
#include "test_translation.moc"
