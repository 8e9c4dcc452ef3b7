/*
 * Builds the monitor list from RandR over the shared X connection: geometry and the primary flag
 * come from each monitor record, and names, EDID and provider from further requests about its
 * first output. Each of those requests waits for its reply. A missing detail leaves its field
 * empty and does not drop the monitor, whereas a missing connection, extension or monitor reply
 * gives an empty list.
 */
#include "platform/X11Monitors.h"

#include "platform/X11Connection.h"

#include <QHash>
#include <xcb/randr.h>

namespace {

QString atomName(xcb_connection_t *c, xcb_atom_t atom)
{
    XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return QString();
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QString outputName(xcb_connection_t *c, xcb_randr_output_t output)
{
    XcbReply<xcb_randr_get_output_info_reply_t> reply(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
    if (!reply)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(reply.get())),
        xcb_randr_get_output_info_name_length(reply.get()));
}

QByteArray outputEdid(xcb_connection_t *c, xcb_randr_output_t output)
{
    const xcb_atom_t edidAtom = x11Atom("EDID");
    // The length argument counts 32-bit units, so 128 asks for up to 512 bytes, well beyond the 12
    // that edidHardwareId needs.
    XcbReply<xcb_randr_get_output_property_reply_t> reply(xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, edidAtom, XCB_ATOM_ANY, 0, 128, 0, 0), nullptr));
    // EDID is a byte string, so data in 16-bit or 32-bit items is not accepted as one.
    if (!reply || reply->format != 8)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(xcb_randr_get_output_property_data(reply.get())),
        xcb_randr_get_output_property_data_length(reply.get()));
}

// Output -> name of the provider that drives it (RandR 1.4 providers; Xvfb has none).
QHash<xcb_randr_output_t, QString> providerNames(xcb_connection_t *c, xcb_window_t root)
{
    // An output listed by several providers keeps the name of the last one, since insert replaces
    // the earlier entry.
    QHash<xcb_randr_output_t, QString> names;
    XcbReply<xcb_randr_get_providers_reply_t> providers(
        xcb_randr_get_providers_reply(c, xcb_randr_get_providers(c, root), nullptr));
    if (!providers)
        return names;
    const xcb_randr_provider_t *ids = xcb_randr_get_providers_providers(providers.get());
    for (int i = 0; i < xcb_randr_get_providers_providers_length(providers.get()); ++i) {
        XcbReply<xcb_randr_get_provider_info_reply_t> info(
            xcb_randr_get_provider_info_reply(c, xcb_randr_get_provider_info(c, ids[i], XCB_CURRENT_TIME), nullptr));
        // One provider that gives no information is skipped; the others still count.
        if (!info)
            continue;
        const QString name = QString::fromUtf8(
            xcb_randr_get_provider_info_name(info.get()), xcb_randr_get_provider_info_name_length(info.get()));
        const xcb_randr_output_t *outputs = xcb_randr_get_provider_info_outputs(info.get());
        for (int k = 0; k < xcb_randr_get_provider_info_outputs_length(info.get()); ++k)
            names.insert(outputs[k], name);
    }
    return names;
}

} // namespace

QString edidHardwareId(const QByteArray &edid)
{
    static const char header[] = { 0, char(0xff), char(0xff), char(0xff), char(0xff), char(0xff), char(0xff), 0 };
    // Byte 11 is the last one read below, hence the minimum of 12. The explicit length 8 is needed
    // because the header begins and ends with a zero byte.
    if (edid.size() < 12 || !edid.startsWith(QByteArray(header, 8)))
        return QString();
    const auto byte = [&edid](int i) { return quint8(edid.at(i)); };
    // Bytes 8-9: the maker's three letters, five bits each, big-endian, 1 = 'A'.
    const quint16 maker = quint16(byte(8) << 8 | byte(9));
    QString id;
    // The top bit is unused, so the shifts are 10, 5 and 0. Bytes 04 43 give 0x0443, whose groups
    // 1, 2 and 3 read "ABC".
    for (int shift = 10; shift >= 0; shift -= 5) {
        const int letter = (maker >> shift) & 0x1f;
        // Five bits can hold 0 to 31; a value outside 1 to 26 is no letter and voids the whole id.
        if (letter < 1 || letter > 26)
            return QString();
        id.append(QChar('A' + letter - 1));
    }
    // Bytes 10-11: the product code, little-endian.
    const quint16 product = quint16(byte(11) << 8 | byte(10));
    // Padded to four digits so ids keep one length: bytes 34 12 give "1234", and product 10 gives
    // "000A".
    return id + QStringLiteral("%1").arg(product, 4, 16, QLatin1Char('0')).toUpper();
}

QVector<X11Monitor> x11Monitors()
{
    QVector<X11Monitor> monitors;
    xcb_connection_t *c = x11Connection();
    if (!c)
        return monitors;
    // XCB caches this answer and owns it, so it is not wrapped in XcbReply, which would free it.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present)
        return monitors;
    const xcb_window_t root = x11RootWindow();
    // The last request argument, 1, asks for active monitors only.
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!reply)
        return monitors;
    // Fetched once before the loop, so the provider requests are not repeated for each monitor.
    const QHash<xcb_randr_output_t, QString> providers = providerNames(c, root);
    // The iterator and the info pointers point into the reply's memory, so reply must outlive the
    // loop.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t *info = it.data;
        X11Monitor monitor;
        monitor.geometry = QRect(info->x, info->y, info->width, info->height);
        monitor.primary = info->primary;
        const xcb_randr_output_t *outputs = xcb_randr_monitor_info_outputs(info);
        // A monitor can have no outputs; its hardware id and adapter name then stay empty.
        if (xcb_randr_monitor_info_outputs_length(info) > 0) {
            monitor.deviceName = outputName(c, outputs[0]);
            monitor.hardwareId = edidHardwareId(outputEdid(c, outputs[0]));
            monitor.adapterName = providers.value(outputs[0]);
        }
        // Reached without outputs or when the output's name could not be read; the monitor's own
        // name is an atom and takes another request.
        if (monitor.deviceName.isEmpty())
            monitor.deviceName = atomName(c, info->name);
        monitors.append(monitor);
    }
    return monitors;
}
