// The element tree: how markup maps onto it and back, which names are written, and the files.
#include "common/TestSupport.h"
#include "config/QXMLElement.h"

#include <QTemporaryDir>
#include <memory>

namespace {

// Checks the element tree against real files in a temporary folder: trees built by hand are saved
// and compared byte for byte, and loaded markup is inspected node by node. One node class plays
// three parts: a named child with a value is an attribute, an unnamed one is text, and a named one
// without a value is an element. Trees from create or loadFromFile go into a Tree, whose deleter
// passes them to QXMLElement::release, so a failing check, which leaves its slot early, still
// frees them. The slots share the folder, so files of one remain visible to the next.
struct TreeDeleter {
    void operator()(QXMLElement *element) const { QXMLElement::release(element); }
};
using Tree = std::unique_ptr<QXMLElement, TreeDeleter>;

using testsupport::readFile;
using testsupport::writeFile;

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";

} // namespace

class TestQXMLElement : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }

private slots:
    void testsNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Root_Item" << true;
        QTest::newRow("trimmed") << "  key  " << true;
        QTest::newRow("dots and digits later") << "q_record.szRec2" << true;
        QTest::newRow("hyphen later") << "a-b" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("inner space") << "a b" << false;
        QTest::newRow("underscore first") << "_key" << false;
        QTest::newRow("digit first") << "1key" << false;
        QTest::newRow("xml") << "xmlKey" << false;
        QTest::newRow("Xml") << "Xml" << false;
        QTest::newRow("XML") << "XMLdata" << false;
        QTest::newRow("xMl passes") << "xMl" << true;
        QTest::newRow("non-ASCII first") << QString::fromUtf8("über") << false;
    }
    void testsNames()
    {
        QFETCH(QString, name);
        QTEST(QXMLElement::isValidName(name), "valid");
    }

    void writesAttributesTextThenElements()
    {
        Tree root(QXMLElement::create(QStringLiteral("Root")));
        root->addChild(QStringLiteral("id"), QNodeValue(7));
        QXMLElement *item = root->addChild(QStringLiteral("item"), QNodeValue());
        item->addChild(QStringLiteral("kind"), QNodeValue(QStringLiteral("a<b")));
        // A tag may hold an attribute name once, so of two children with the same name the later
        // value is written and "a<b" does not reach the file.
        item->addChild(QStringLiteral("kind"), QNodeValue(QStringLiteral("later")));
        item->addChild(QString(), QNodeValue(QStringLiteral("x & y")));
        root->addChild(QStringLiteral("empty"), QNodeValue());
        // Added after item yet written before it: attributes go first, then text, then elements,
        // whatever the order of adding.
        root->addChild(QString(), QNodeValue(QStringLiteral("root text")));
        root->addChild(QString(), QNodeValue(QStringLiteral(""))); // writes nothing
        // Invalid names are left out together with their subtrees.
        root->addChild(QStringLiteral("_hidden"), QNodeValue(1));
        // addChild returns the new node even for a name that will not be written, so inner can
        // hang below it; its own name is valid, yet it goes with its parent.
        root->addChild(QStringLiteral("9lives"), QNodeValue())->addChild(QStringLiteral("inner"), QNodeValue());
        root->addChild(QStringLiteral("XMLish"), QNodeValue());
        root->addChild(QStringLiteral("has space"), QNodeValue(QStringLiteral("v")));
        QVERIFY(root->saveToFile(path("shape.xml")));
        QCOMPARE(readFile(path("shape.xml")),
            kDeclaration
                + "<Root id=\"7\">\r\n"
                  "    root text\r\n"
                  "    <item kind=\"later\">x &amp; y</item>\r\n"
                  "    <empty />\r\n"
                  "</Root>\r\n");
        int code = -1;
        testsupport::runTool("xmllint", { "--noout", path("shape.xml") }, &code);
        QCOMPARE(code, 0);
    }

    void markupRoundTrips()
    {
        const QByteArray markup = kDeclaration
            + "<Task name=\"rec\">\r\n"
              "    text\r\n"
              "    <Date day=\"3\" />\r\n"
              "</Task>\r\n";
        QVERIFY(writeFile(path("in.xml"), markup));
        Tree tree(QXMLElement::loadFromFile(path("in.xml")));
        QVERIFY(tree);
        QCOMPARE(tree->name(), QStringLiteral("Task"));
        // One list holds the attribute, the text and the element, in that order; the line breaks
        // and indentation around the text are stripped on reading and put back on saving.
        QCOMPARE(tree->childCount(), 3);
        QVERIFY(tree->childAt(0)->isValueLeaf());
        QCOMPARE(tree->childAt(0)->name(), QStringLiteral("name"));
        QCOMPARE(tree->childAt(0)->value().type(), NodeValueString);
        QCOMPARE(tree->childAt(1)->name(), QString());
        QCOMPARE(tree->childAt(1)->value().text(), QStringLiteral("text"));
        QCOMPARE(tree->childAt(2)->name(), QStringLiteral("Date"));
        QCOMPARE(tree->childAt(2)->childValue(QStringLiteral("day")).toInt(), 3);
        QVERIFY(tree->saveToFile(path("out.xml")));
        QCOMPARE(readFile(path("out.xml")), markup);
    }

    void readingDropsLaterTextAndCondensesBlanks()
    {
        // Runs of blanks shrink to one and the ends are trimmed, so b reads as "two words"; that
        // text is fetched as the value of the child with an empty name.
        QVERIFY(writeFile(path("mixed.xml"), "<!-- note --><a><b>  two   words  </b>tail<c/></a>"));
        Tree tree(QXMLElement::loadFromFile(path("mixed.xml")));
        QVERIFY(tree);
        QCOMPARE(tree->childCount(), 2); // b and c; "tail" is not the first child node
        QCOMPARE(tree->findChild(QStringLiteral("b"))->childValue(QString()).text(), QStringLiteral("two words"));
        QVERIFY(tree->findChild(QStringLiteral("c")));
    }

    void unreadableFilesGiveNoTree_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("malformed") << QByteArray("<a><b></a>");
        QTest::newRow("no element") << QByteArray("<?xml version=\"1.0\"?><!-- only -->");
    }
    void unreadableFilesGiveNoTree()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(path("bad.xml"), bytes));
        QVERIFY(!QXMLElement::loadFromFile(path("bad.xml")));
        QVERIFY(!QXMLElement::loadFromFile(path("missing.xml")));
    }

    void refusesRootsThatAreNotElements()
    {
        QVERIFY(writeFile(path("keep.xml"), "<old/>"));
        // The three refusals share one existing file: a root that is an attribute, a text or a
        // badly named element must be turned down without disturbing what the target already
        // holds.
        QXMLElement leaf(QStringLiteral("attr"), QNodeValue(1));
        QVERIFY(!leaf.saveToFile(path("keep.xml")));
        QXMLElement text(QString(), QNodeValue(QStringLiteral("t")));
        QVERIFY(!text.saveToFile(path("keep.xml")));
        QXMLElement badName(QStringLiteral("1root"), QNodeValue());
        badName.addChild(QStringLiteral("a"), QNodeValue());
        QVERIFY(!badName.saveToFile(path("keep.xml")));
        QCOMPARE(readFile(path("keep.xml")), QByteArray("<old/>"));

        QXMLElement empty(QStringLiteral("Root"), QNodeValue());
        QVERIFY(empty.saveToFile(path("empty.xml")));
        QCOMPARE(readFile(path("empty.xml")), kDeclaration + "<Root />\r\n");
    }

    void failedWriteKeepsTheOldFile()
    {
        // A plain file stands where a folder is needed, which makes the write fail even for a
        // superuser, unlike a permission bar.
        QVERIFY(writeFile(path("blocker"), "not a folder"));
        Tree root(QXMLElement::create(QStringLiteral("Root")));
        QVERIFY(!root->saveToFile(path("blocker/settings.xml"))); // ENOTDIR
        QCOMPARE(readFile(path("blocker")), QByteArray("not a folder"));
    }

    void findsAndRemovesChildren()
    {
        Tree root(QXMLElement::create(QStringLiteral("r")));
        // The name is trimmed on adding, so lookups use k; the values 0 to 2 equal the zero-based
        // positions findNthChild counts.
        for (int i = 0; i < 3; ++i)
            root->addChild(QStringLiteral(" k "), QNodeValue(i));
        root->addChild(QStringLiteral("other"), QNodeValue());
        QCOMPARE(root->countChildren(QStringLiteral("k")), 3);
        QCOMPARE(root->findNthChild(QStringLiteral("k"), 2)->value().toInt(), 2);
        QVERIFY(!root->findNthChild(QStringLiteral("k"), 3));
        QVERIFY(!root->findNthChild(QStringLiteral("k"), -1));
        QVERIFY(!root->childAt(4));
        QVERIFY(root->hasValueChild(QStringLiteral("k")));
        QVERIFY(!root->hasValueChild(QStringLiteral("other")));
        // A missing child gives an empty string value, not a null one, so childValue alone cannot
        // tell absent from empty.
        const QNodeValue missing = root->childValue(QStringLiteral("none"));
        QCOMPARE(missing.type(), NodeValueString);
        QVERIFY(missing.isEmpty() && !missing.isNull());

        QXMLElement copy(root.get());
        // With true a single match goes, leaving two of three; without it the other two go
        // together, and a further call returns false because nothing matched.
        QVERIFY(root->removeChildren(QStringLiteral("k"), true));
        QCOMPARE(root->countChildren(QStringLiteral("k")), 2);
        QVERIFY(root->removeChildren(QStringLiteral("k")));
        QVERIFY(!root->removeChildren(QStringLiteral("k")));
        QVERIFY(!root->removeChildAt(5));
        QCOMPARE(copy.countChildren(QStringLiteral("k")), 3); // the deep copy is untouched

        QXMLElement *own = QXMLElement::create(QStringLiteral("own"));
        QVERIFY(root->appendChild(own));
        // Without the flag the root takes the node itself; with it a copy is appended, so the
        // second "own" is a different node and the caller's pointer still means the first.
        QVERIFY(root->appendChild(own, true));
        QVERIFY(!root->appendChild(nullptr));
        QCOMPARE(root->countChildren(QStringLiteral("own")), 2);
        QVERIFY(root->findNthChild(QStringLiteral("own"), 1) != own);
        // Passing false detaches the node without freeing it, so from here the test owns it and
        // must release it.
        QVERIFY(root->removeChild(own, false));
        QVERIFY(!root->removeChild(own));
        QXMLElement::release(own);
        QXMLElement::release(nullptr);
        QXMLElement fromNull(nullptr);
        QCOMPARE(fromNull.childCount(), 0);
        QCOMPARE(fromNull.name(), QString());
    }
};

QTEST_GUILESS_MAIN(TestQXMLElement)
#include "tst_QXMLElement.moc"
