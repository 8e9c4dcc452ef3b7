// The DOM writer: indentation, line ends, truncation, and failures that leave files alone.
#include "common/TestSupport.h"
#include "config/XmlDocumentWriter.h"

#include <QTemporaryDir>

// Builds small DOM trees, has writeXmlDocument save them in a temporary folder, and compares the
// raw bytes on disk instead of parsing them again, so a change in indentation, encoding or line
// ends shows up.
class TestXmlDocumentWriter : public QObject {
    Q_OBJECT
private slots:
    void writesIndentedUtf8WithLineFeeds()
    {
        QTemporaryDir dir;
        QDomDocument doc;
        QDomElement root = doc.createElement("ROOTITEM");
        doc.appendChild(root);
        QDomElement item = doc.createElement("st_item");
        item.setAttribute("name", QString::fromUtf8("Grüße"));
        QDomElement inner = doc.createElement("inner");
        item.appendChild(inner);
        root.appendChild(item);
        const QString path = dir.path() + "/a.xml";
        QVERIFY(writeXmlDocument(path, doc));
        QVERIFY(writeXmlDocument(path, doc)); // truncated, not appended
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Each level is indented by four spaces, and the file ends with a line feed. The two-byte
        // UTF-8 forms of ü and ß are spelled out. The literal is split after \x9f because the
        // following "e" is a hex digit and would otherwise join the escape.
        QCOMPARE(bytes,
            QByteArray("<ROOTITEM>\n    <st_item name=\"Gr\xc3\xbc\xc3\x9f"
                       "e\">\n        <inner/>\n"
                       "    </st_item>\n</ROOTITEM>\n"));
        int code = -1;
        testsupport::runTool("xmllint", { "--noout", path }, &code);
        QCOMPARE(code, 0);
    }

    void failureLeavesTheOldFile()
    {
        QTemporaryDir dir;
        QDomDocument doc;
        doc.appendChild(doc.createElement("ROOTITEM"));
        QVERIFY(!writeXmlDocument(dir.path() + "/missing/folder/a.xml", doc));
        // A failed write must not create the missing parent folders either.
        QVERIFY(!QFileInfo::exists(dir.path() + "/missing"));
        const QString blocker = dir.path() + "/file";
        QVERIFY(writeXmlDocument(blocker, doc));
        QVERIFY(!writeXmlDocument(blocker + "/a.xml", doc)); // ENOTDIR
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("<ROOTITEM/>\n"));
    }
};

QTEST_GUILESS_MAIN(TestXmlDocumentWriter)
#include "tst_XmlDocumentWriter.moc"
