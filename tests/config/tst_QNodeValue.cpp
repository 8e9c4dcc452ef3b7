// Typed values: the text form each kind is written in, and what every text reads back as.
#include "config/QNodeValue.h"

#include <QtTest>
#include <climits>

// Checks typed values through their text: first the form and kind number that come out of a
// constructor, then how free text reads back as numbers, flags, points, sizes, rectangles and
// colours. Slots with a _data partner run once per row of the table it fills and fetch the columns
// by name. The later slots join both directions by building a second value from the first one's
// text, which shows what survives the trip and what is rounded or dropped. The metatype
// declaration lets a QNodeValue itself be a table column.
Q_DECLARE_METATYPE(QNodeValue)

class TestQNodeValue : public QObject {
    Q_OBJECT
private slots:
    void writesEachKind_data()
    {
        QTest::addColumn<QNodeValue>("value");
        QTest::addColumn<QString>("text");
        // The kind is checked as a bare number, so renumbering the enumeration breaks these rows:
        // 1 signed, 2 unsigned, 3 real, 4 string, 5 boolean, 6 point, 7 size, 8 rectangle, 9
        // colour.
        QTest::addColumn<int>("kind");
        QTest::newRow("negative int") << QNodeValue(-5) << "-5" << 1;
        QTest::newRow("large unsigned") << QNodeValue(4000000000u) << "4000000000" << 2;
        QTest::newRow("qint64 2^40") << QNodeValue(qint64(1) << 40) << "1099511627776" << 1;
        QTest::newRow("qint64 min") << QNodeValue(qint64(LLONG_MIN)) << "-9223372036854775808" << 1;
        QTest::newRow("quint64 max") << QNodeValue(quint64(ULLONG_MAX)) << "18446744073709551615" << 2;
        QTest::newRow("double 0.1") << QNodeValue(0.1) << "0.1" << 3;
        // Reals keep six significant digits, so 0.123456789 ends in a rounded 7, and 1234567,
        // which has seven digits before the point, goes to exponent form.
        QTest::newRow("double six digits") << QNodeValue(0.123456789) << "0.123457" << 3;
        QTest::newRow("double exponent") << QNodeValue(1234567.0) << "1.23457e+06" << 3;
        QTest::newRow("true") << QNodeValue(true) << "1" << 5;
        QTest::newRow("false") << QNodeValue(false) << "0" << 5;
        QTest::newRow("string") << QNodeValue(QStringLiteral("a b")) << "a b" << 4;
        // The literal is split after \x9f because a hex escape swallows every hex digit that
        // follows, and the e of the word is one.
        QTest::newRow("utf-8 bytes") << QNodeValue("Gr\xc3\xbc\xc3\x9f"
                                                   "e")
                                     << QString::fromUtf8("Grüße") << 4;
        QTest::newRow("point") << QNodeValue(QPoint(-3, 4)) << "-3,4" << 6;
        QTest::newRow("invalid size") << QNodeValue(QSize(-1, -1)) << "-1,-1" << 7;
        QTest::newRow("rect") << QNodeValue(QRect(10, 20, 30, 40)) << "10,20,30,40" << 8;
        // A default QRect has its right and bottom edges at -1; four zeros come out because the
        // text holds width and height, not edges.
        QTest::newRow("null rect") << QNodeValue(QRect()) << "0,0,0,0" << 8;
        QTest::newRow("colour drops alpha") << QNodeValue(QColor(255, 0, 170, 128)) << "#ff00aa" << 9;
    }
    void writesEachKind()
    {
        QFETCH(QNodeValue, value);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QCOMPARE(value.text(), text);
        QCOMPARE(int(value.type()), kind);
        QNodeValue copy;
        copy.assign(value);
        QCOMPARE(copy.text(), text);
        QCOMPARE(int(copy.type()), kind);
    }

    void kindOnlyHoldsNullText()
    {
        const QNodeValue none;
        QVERIFY(none.isNull());
        QVERIFY(none.isEmpty());
        QCOMPARE(none.type(), NodeValueNone);
        const QNodeValue empty(QStringLiteral(""));
        QVERIFY(!empty.isNull());
        QVERIFY(empty.isEmpty());
        QNodeValue changed(7);
        changed.setType(NodeValueString);
        QCOMPARE(changed.text(), QStringLiteral("7"));
    }

    void readsNumbersAndFlags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<qint64>("asLongLong");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<bool>("asBool");
        QTest::newRow("empty") << "" << 0 << qint64(0) << 0.0 << false;
        // toInt stops at the first character that does not fit, giving 12, while the 64-bit and
        // real readings want the whole text to be a number and give 0 otherwise.
        QTest::newRow("digits then letters") << "12abc" << 12 << qint64(0) << 0.0 << true;
        QTest::newRow("no digits") << "abc" << 0 << qint64(0) << 0.0 << true;
        QTest::newRow("blanks and sign") << "  -42" << -42 << qint64(-42) << -42.0 << true;
        QTest::newRow("int overflow clamps")
            << "99999999999" << INT_MAX << qint64(99999999999) << 99999999999.0 << true;
        QTest::newRow("int underflow clamps")
            << "-99999999999" << INT_MIN << qint64(-99999999999) << -99999999999.0 << true;
        QTest::newRow("64-bit max") << "9223372036854775807" << INT_MAX << qint64(LLONG_MAX) << 9223372036854775807.0
                                    << true;
        // Past the 64-bit range toLongLong gives 0, whereas toInt clamps. The real value equals
        // that of the row above, because 9223372036854775807 rounds to 2^63 as a double.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << INT_MAX << qint64(0) << 9223372036854775808.0
                                        << true;
        QTest::newRow("real") << "2.5" << 2 << qint64(0) << 2.5 << true;
        QTest::newRow("zero") << "0" << 0 << qint64(0) << 0.0 << false;
        QTest::newRow("false in capitals") << "FALSE" << 0 << qint64(0) << 0.0 << false;
        // toBool treats N as true, like the other words here that are not "false", so a Y/N flag
        // cannot be read through it.
        QTest::newRow("N is true") << "N" << 0 << qint64(0) << 0.0 << true;
        QTest::newRow("Y is true") << "Y" << 0 << qint64(0) << 0.0 << true;
    }
    void readsNumbersAndFlags()
    {
        QFETCH(QString, text);
        const QNodeValue value(text);
        QTEST(value.toInt(), "asInt");
        QTEST(value.toLongLong(), "asLongLong");
        QTEST(value.toDouble(), "asDouble");
        QTEST(value.toBool(), "asBool");
        // The unsigned reading is the int one converted, so -42 gives 4294967254 and 99999999999
        // stops at 2147483647.
        QCOMPARE(value.toUInt(), uint(value.toInt()));
    }

    void readsUnsigned()
    {
        QCOMPARE(QNodeValue(QStringLiteral("18446744073709551615")).toULongLong(), quint64(ULLONG_MAX));
        QCOMPARE(QNodeValue(QStringLiteral("-1")).toULongLong(), quint64(0));
        QCOMPARE(QNodeValue(QStringLiteral("-1")).toUInt(), uint(-1));
    }

    void readsGeometry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("empty") << "" << QPoint(0, 0) << QSize(-1, -1) << QRect(0, 0, 0, 0);
        QTest::newRow("two parts") << "3,-4" << QPoint(3, -4) << QSize(3, -4) << QRect(0, 0, 0, 0);
        // The number of parts must match exactly, two for a point or size and four for a
        // rectangle, or the whole text is refused and the default returned.
        QTest::newRow("three parts") << "3,4,5" << QPoint(0, 0) << QSize(-1, -1) << QRect(0, 0, 0, 0);
        QTest::newRow("four parts") << "10,20,30,40" << QPoint(0, 0) << QSize(-1, -1) << QRect(10, 20, 30, 40);
        QTest::newRow("empty part") << "5," << QPoint(5, 0) << QSize(5, 0) << QRect(0, 0, 0, 0);
        QTest::newRow("not numbers") << "a,b,c,d" << QPoint(0, 0) << QSize(-1, -1) << QRect(0, 0, 0, 0);
    }
    void readsGeometry()
    {
        QFETCH(QString, text);
        const QNodeValue value(text);
        QTEST(value.toPoint(), "point");
        QTEST(value.toSize(), "size");
        QTEST(value.toRect(), "rect");
    }

    void geometryRoundTrips()
    {
        const QRect rect(-7, 8, 1920, 1080);
        QCOMPARE(QNodeValue(QNodeValue(rect).text()).toRect(), rect);
        // QRect::right() is left + width - 1, here 1912, so this holds only if the third number
        // was read as a width.
        QCOMPARE(QNodeValue(QNodeValue(rect).text()).toRect().right(), -7 + 1920 - 1);
        QVERIFY(QNodeValue(QNodeValue(QRect()).text()).toRect().isNull());
        QCOMPARE(QNodeValue(QNodeValue(QSize(-1, -1)).text()).toSize(), QSize(-1, -1));
    }

    void readsColours()
    {
        QCOMPARE(QNodeValue(QStringLiteral("#00ff00")).toColor(), QColor(0, 255, 0));
        QCOMPARE(QNodeValue(QStringLiteral("red")).toColor(), QColor(Qt::red));
        QVERIFY(!QNodeValue(QStringLiteral("")).toColor().isValid());
        QVERIFY(!QNodeValue(QStringLiteral("#12")).toColor().isValid());
        const QColor back = QNodeValue(QNodeValue(QColor(1, 2, 3, 128)).text()).toColor();
        QCOMPARE(back, QColor(1, 2, 3));
        QCOMPARE(back.alpha(), 255);
    }

    void realsComeBackRounded()
    {
        QCOMPARE(QNodeValue(QNodeValue(1234567.0).text()).toDouble(), 1234570.0);
        QCOMPARE(QNodeValue(QNodeValue(0.123456789).text()).toDouble(), 0.123457);
        QCOMPARE(QNodeValue(QNodeValue(-0.5).text()).toFloat(), -0.5f);
    }
};

QTEST_GUILESS_MAIN(TestQNodeValue)
#include "tst_QNodeValue.moc"
