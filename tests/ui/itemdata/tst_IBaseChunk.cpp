// The keyed data record behind every list: typed storage, defaults, clear, cell controls,
// and image references that are table ids, never addresses.
#include "ui/itemdata/ChunkImageRegistry.h"
#include "ui/itemdata/IBaseChunk.h"

#include <QObject>
#include <QtTest>
#include <cstring>

// Checks the record and its supporting parts in isolation: the defaults of a new record, the byte
// storage, what a clear resets, the per-record control states and the shared image registry. Each
// slot builds its own records and stores on the stack, so the slots can run in any order. The
// registry comes from instance() instead, so the slot that adds an image also removes it.
class TestIBaseChunk : public QObject {
    Q_OBJECT
private slots:
    void newRecordHasItsDefaults()
    {
        IBaseChunk chunk;
        QCOMPARE(chunk.checkState(), 0);
        QVERIFY(chunk.isCheckable());
        QVERIFY(chunk.secondFlag());
        QVERIFY(chunk.userFlag());
        QVERIFY(!chunk.isHighlighted());
        QVERIFY(chunk.isValid());
        QCOMPARE(chunk.date(), QString());
        QVERIFY(chunk.mutex() == nullptr);
        // The temporary lives until the end of the statement, so its mutex pointer is only
        // compared here, not kept.
        QVERIFY(IBaseChunk(true).mutex() != nullptr);
        QVERIFY(chunk.isColumnEnabled(0));
        QVERIFY(chunk.isColumnEnabled(40));
    }

    void storesTypedValuesAsBytes()
    {
        QDataStorage store;
        // These four getters run before the contains() check below, which would catch any of them
        // inserting its default.
        QCOMPARE(store.getInt("missing"), 0);
        QCOMPARE(store.getString("missing"), QByteArray());
        QVERIFY(!store.getBool("missing"));
        QCOMPARE(store.getDouble("missing"), 0.0);
        QVERIFY(!store.contains("missing")); // lookups never insert

        store.setDouble("d", 1.5);
        QCOMPARE(store.getDouble("d"), 1.5);
        qint64 bits;
        const double value = 1.5;
        memcpy(&bits, &value, 8);
        // The eight bytes are reinterpreted, not converted: 1.5 reads back as 0x3FF8000000000000,
        // not as 1.
        QCOMPARE(store.getInt64("d"), bits);
        QCOMPARE(store.getString("d").size(), 8);

        store.setInt("i", -7);
        // Needs more than 32 bits: cut to an int, 1 << 40 would read back as 0.
        store.setInt64("l", Q_INT64_C(1) << 40);
        store.setBool("b", true);
        store.setString("s", "Grüße");
        QCOMPARE(store.getInt("i"), -7);
        QCOMPARE(store.getString("i").size(), 4);
        QCOMPARE(store.getInt64("l"), Q_INT64_C(1) << 40);
        QVERIFY(store.getBool("b"));
        QCOMPARE(store.getString("b").size(), 1);
        QCOMPARE(store.getString("s"), QByteArray("Grüße"));
    }

    void clearKeepsAllButTypesAndName()
    {
        IBaseChunk chunk;
        chunk.setName("name");
        chunk.setItemType(3);
        chunk.setSubType(4);
        // The default is 0, so the 2 found after clear() proves the state was kept rather than
        // reset.
        chunk.setCheckState(2);
        chunk.setDate("2024-01-31");
        chunk.setTitle("title");
        chunk.setUserText1("one");
        chunk.clear();
        QCOMPARE(chunk.name(), QString());
        QCOMPARE(chunk.itemType(), 0);
        QCOMPARE(chunk.subType(), 0);
        QCOMPARE(chunk.checkState(), 2);
        QCOMPARE(chunk.date(), QStringLiteral("2024-01-31"));
        QCOMPARE(chunk.title(), QStringLiteral("title"));
        QCOMPARE(chunk.userText1(), QStringLiteral("one"));
    }

    void cellControlsAreRegisteredPerRecord()
    {
        IBaseChunk chunk;
        QObject button;
        QObject other;
        CellControlStates *states = chunk.controlStates();
        QCOMPARE(chunk.controlStates(), states);
        QVERIFY(states->cellControlState(&button) == nullptr);
        // Registering null has no result to check; the call only has to return and leave the next
        // registration working.
        states->registerCellControl(nullptr, CellControlState::PushButton);
        states->registerCellControl(&button, CellControlState::ProgressBar);
        CellControlState *state = states->cellControlState(&button);
        QVERIFY(state);
        QCOMPARE(state->kind, int(CellControlState::ProgressBar));
        QVERIFY(state->enabled && !state->hidden && !state->hoverOnly);
        state->hidden = true;
        states->registerCellControl(&button, CellControlState::PushButton); // a fresh entry
        // Looked up again rather than read through the earlier pointer, because registering a
        // control twice replaces its entry and drops the hidden flag.
        QVERIFY(!states->cellControlState(&button)->hidden);
        QVERIFY(states->cellControlState(&other) == nullptr);
    }

    void imageReferencesAreIdsNotAddresses()
    {
        ChunkImageRegistry *registry = ChunkImageRegistry::instance();
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString reference = registry->add(image);
        QVERIFY(ChunkImageRegistry::isReference(reference));
        QCOMPARE(registry->find(reference).pixel(0, 0), QColor(Qt::red).rgb());
        // A reference that looks like an address, or is malformed, names nothing.
        QString address = QStringLiteral("0x%1").arg(quintptr(&image), 0, 16);
        // The image is still alive at this address, so code that cast the text back to a pointer
        // would find it and fail here.
        QVERIFY(registry->find(address).isNull());
        QVERIFY(registry->find("0xzz").isNull());
        QVERIFY(registry->find("/path/image.png").isNull());
        registry->remove(reference);
        QVERIFY(registry->find(reference).isNull());
    }
};

// A core application is enough because QImage, unlike QPixmap, needs no GUI application.
QTEST_GUILESS_MAIN(TestIBaseChunk)
#include "tst_IBaseChunk.moc"
