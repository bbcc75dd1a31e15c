#include "Tessary/platform/pictures/PictureReader.h"

#include "Tessary/platform/pictures/HeifPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

// libjpeg's header needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace tessary {

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

PictureRead refused(QString failure)
{
    return PictureRead{QImage(), std::move(failure)};
}

// Why a picture of this stored size is not read; empty when it is within the limits.
QString sizeRefusal(QSize stored, const PictureReadOptions &options)
{
    if (!stored.isValid())
        return {};
    const bool tooLong = options.largestSide > 0 && std::max(stored.width(), stored.height()) > options.largestSide;
    // Below 2^62 pixels: their count is compared with the limit's, never multiplied past it.
    const bool tooHeavy = qint64(stored.width()) * stored.height() > options.allocationLimitMegabytes * kMegabyte / 4;
    if (!tooLong && !tooHeavy)
        return {};
    return QStringLiteral("it is too large to use (%1 × %2)").arg(stored.width()).arg(stored.height());
}

// The size an upright picture is scaled down to; invalid when it fits as it is.
QSize fittedSize(QSize upright, QSize fit)
{
    if (!fit.isValid() || fit.isEmpty() || !upright.isValid()
        || (upright.width() <= fit.width() && upright.height() <= fit.height()))
        return {};
    return upright.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Why a HEIC or HEIF file's boxes refuse it (as PictureRead::failure), empty when its picture is within the limits:
// the boxes that describe it are read, never its picture data.
QString heifHeaderRefusal(QIODevice &device, const PictureReadOptions &options)
{
    if (device.isSequential()) {
        // A stream cannot be walked box by box: what it gives is held, up to the picture's own limit.
        const qint64 limit = options.allocationLimitMegabytes * kMegabyte;
        QBuffer held;
        held.setData(device.peek(limit + 1));
        if (held.size() > limit)
            return QStringLiteral("the file is too large");
        held.open(QIODevice::ReadOnly);
        return heifHeaderRefusal(held, options);
    }
    const HeifStatedSize stated = heifPictureSize(device);
    if (stated.cutShort)
        return QStringLiteral("it is cut short");
    return stated.size ? sizeRefusal(*stated.size, options) : QStringLiteral("its HEIC picture cannot be decoded");
}

PictureRead readHeif(QIODevice &device, const PictureReadOptions &options)
{
    if (const std::optional<QString> missing = missingHeifDecoder())
        return refused(*missing);
    if (!canDecodeHeifPictures())
        return refused(QStringLiteral("this build reads no HEIC pictures"));
    // Its boxes first: a picture too large to use is refused before its data is read.
    if (QString refusal = heifHeaderRefusal(device, options); !refusal.isEmpty())
        return refused(std::move(refusal));
    // The file holds the picture compressed: one larger than the picture's own limit is refused unread.
    const qint64 limit = options.allocationLimitMegabytes * kMegabyte;
    const QByteArray bytes = device.read(limit + 1);
    if (bytes.size() > limit)
        return refused(QStringLiteral("the file is too large"));
    std::optional<QImage> image = decodeHeifPicture(bytes);
    if (!image)
        return refused(QStringLiteral("its HEIC picture cannot be decoded"));
    if (const QSize fitted = fittedSize(image->size(), options.fit); fitted.isValid())
        *image = image->scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return PictureRead{std::move(*image), {}};
}

// Why a path is no file to read: it is missing or no regular file (a folder, a FIFO, a device); empty otherwise.
QString fileRefusal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    return {};
}

// A device read byte by byte at any offset, a block at a time; its position is put back when it is done with.
class BlockCursor {
public:
    explicit BlockCursor(QIODevice &device)
        : m_device(device)
        , m_size(device.size())
        , m_position(device.pos())
    {
    }
    ~BlockCursor() { m_device.seek(m_position); }
    BlockCursor(const BlockCursor &) = delete;
    BlockCursor &operator=(const BlockCursor &) = delete;

    [[nodiscard]] qint64 size() const { return m_size; }
    // The byte at `offset`, or -1 past the end (or where it cannot be read).
    int at(qint64 offset)
    {
        if (offset < 0 || offset >= m_size)
            return -1;
        if (offset < m_start || offset >= m_start + m_block.size()) {
            if (!m_device.seek(offset))
                return -1;
            m_block = m_device.read(kBlockBytes);
            m_start = offset;
            if (m_block.isEmpty())
                return -1;
        }
        return quint8(m_block[qsizetype(offset - m_start)]);
    }
    // The unsigned big-endian (or little-endian) number of `bytes` bytes at `offset`; none past the end.
    std::optional<quint64> number(qint64 offset, int bytes, bool bigEndian = true)
    {
        quint64 value = 0;
        for (int index = 0; index < bytes; ++index) {
            const int byte = at(offset + (bigEndian ? index : bytes - 1 - index));
            if (byte < 0)
                return std::nullopt;
            value = (value << 8) | quint64(byte);
        }
        return value;
    }

private:
    static constexpr qint64 kBlockBytes = 64 * 1024;
    QIODevice &m_device;
    qint64 m_size;
    qint64 m_position;
    qint64 m_start = 0;
    QByteArray m_block;
};

// Whether a PNG's chunks run whole to its end chunk: each chunk's stated length lies within the file.
bool pngIsWhole(BlockCursor &bytes)
{
    for (qint64 offset = 8;;) {
        const std::optional<quint64> length = bytes.number(offset, 4);
        if (!length || *length > 0x7fffffffu)
            return false;
        const bool end = bytes.number(offset + 4, 4) == quint64(0x49454e44u); // "IEND"
        offset += 12 + qint64(*length);
        if (offset > bytes.size())
            return false;
        if (end)
            return true;
    }
}

// A Huffman table of a JPEG's coded data, as its table segment gives it: the number of codes of each length and the
// symbols in code order.
struct HuffmanTable {
    bool present = false;
    std::array<int, 17> counts{};
    std::vector<quint8> symbols;
    // For each length, the largest code of that length (-1 for none) and what turns a code into its symbol's index.
    std::array<int, 17> largest{};
    std::array<int, 17> offsets{};

    void prepare()
    {
        int code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            offsets[length] = index - code;
            code += counts[length];
            index += counts[length];
            largest[length] = counts[length] > 0 ? code - 1 : -1;
            code <<= 1;
        }
        present = true;
    }
};

// The bits of one scan's coded data, read past its stuffed zero bytes; a marker or the end of the file ends them.
class ScanBits {
public:
    ScanBits(BlockCursor &bytes, qint64 offset)
        : m_bytes(bytes)
        , m_offset(offset)
    {
    }

    // The next bit; -1 where the data ends.
    int bit()
    {
        if (m_left == 0) {
            const int byte = m_bytes.at(m_offset);
            if (byte < 0)
                return -1;
            if (byte == 0xff) {
                if (m_bytes.at(m_offset + 1) != 0x00)
                    return -1;
                ++m_offset;
            }
            ++m_offset;
            m_byte = byte;
            m_left = 8;
        }
        --m_left;
        return (m_byte >> m_left) & 1;
    }
    bool skip(int count)
    {
        for (int index = 0; index < count; ++index) {
            if (bit() < 0)
                return false;
        }
        return true;
    }
    // The next symbol of `table`; -1 where the data ends or holds no code of it.
    int symbol(const HuffmanTable &table)
    {
        int code = 0;
        for (int length = 1; length <= 16; ++length) {
            const int next = bit();
            if (next < 0)
                return -1;
            code = (code << 1) | next;
            if (code <= table.largest[length]) {
                const int index = code + table.offsets[length];
                return index >= 0 && std::size_t(index) < table.symbols.size() ? table.symbols[std::size_t(index)] : -1;
            }
        }
        return -1;
    }
    // Past a restart marker (the bits left in its byte are padding); whether one was there.
    bool restart()
    {
        m_left = 0;
        while (m_bytes.at(m_offset) == 0xff && m_bytes.at(m_offset + 1) == 0xff)
            ++m_offset;
        const int marker = m_bytes.at(m_offset + 1);
        if (m_bytes.at(m_offset) != 0xff || marker < 0xd0 || marker > 0xd7)
            return false;
        m_offset += 2;
        return true;
    }

private:
    BlockCursor &m_bytes;
    qint64 m_offset;
    int m_byte = 0;
    int m_left = 0;
};

// A JPEG's segments walked to its end marker. A file that ends inside the coded data of the scan that completes a
// sequential picture, with no end marker (some cameras write none), is whole when that data holds every block of the
// scan: its codes are followed, nothing is decoded.
class JpegWalk {
public:
    explicit JpegWalk(BlockCursor &bytes)
        : m_bytes(bytes)
    {
    }

    bool whole()
    {
        for (qint64 offset = 2;;) {
            // A marker: 0xFF (any number of them), then its code.
            if (m_bytes.at(offset) != 0xff)
                return false;
            while (m_bytes.at(offset + 1) == 0xff)
                ++offset;
            const int marker = m_bytes.at(offset + 1);
            if (marker < 0)
                return false;
            if (marker == 0xd9) // the end of the picture
                return true;
            offset += 2;
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
                continue; // markers without a segment
            const std::optional<quint64> length = m_bytes.number(offset, 2);
            if (!length || *length < 2 || offset + qint64(*length) > m_bytes.size())
                return false;
            if (!readSegment(marker, offset + 2, offset + qint64(*length)))
                return false;
            offset += qint64(*length);
            if (marker != 0xda)
                continue;
            // After a scan's header, its coded data up to the next marker (0xFF followed by neither 0 nor a restart).
            const qint64 data = offset;
            for (;; ++offset) {
                const int byte = m_bytes.at(offset);
                if (byte < 0)
                    return endsWithLastScan(data);
                if (byte != 0xff)
                    continue;
                const int next = m_bytes.at(offset + 1);
                if (next < 0)
                    return false;
                if (next == 0xff)
                    continue; // a fill byte before the marker
                if (next != 0x00 && (next < 0xd0 || next > 0xd7))
                    break;
                ++offset;
            }
            for (const Component &each : m_scan)
                m_scanned.insert(each.id);
        }
    }

private:
    struct Component {
        int id = 0;
        int horizontal = 1;
        int vertical = 1;
        int dcTable = 0;
        int acTable = 0;
    };

    // Takes in what the walk of a last scan needs from a segment from `from` to `to`; false where it is malformed.
    bool readSegment(int marker, qint64 from, qint64 to)
    {
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            m_frame = marker;
            m_height = int(m_bytes.number(from + 1, 2).value_or(0));
            m_width = int(m_bytes.number(from + 3, 2).value_or(0));
            const int count = m_bytes.at(from + 5);
            m_components.clear();
            for (int index = 0; index < count; ++index) {
                const qint64 at = from + 6 + 3 * index;
                const int sampling = m_bytes.at(at + 1);
                if (at + 3 > to || sampling < 0)
                    return false;
                m_components.push_back(Component{m_bytes.at(at), std::max(1, sampling >> 4), std::max(1, sampling & 15)});
            }
        } else if (marker == 0xc4) {
            for (qint64 at = from; at < to;) {
                const int which = m_bytes.at(at);
                HuffmanTable &table = m_tables[(which >> 4) & 1][which & 3];
                table.counts.fill(0);
                int symbols = 0;
                for (int length = 1; length <= 16; ++length)
                    symbols += table.counts[length] = std::max(0, m_bytes.at(at + length));
                table.symbols.clear();
                for (int index = 0; index < symbols; ++index)
                    table.symbols.push_back(quint8(std::max(0, m_bytes.at(at + 17 + index))));
                at += 17 + symbols;
                if (which < 0 || at > to)
                    return false;
                table.prepare();
            }
        } else if (marker == 0xdd) {
            m_restartInterval = int(m_bytes.number(from, 2).value_or(0));
        } else if (marker == 0xda) {
            const int count = m_bytes.at(from);
            m_scan.clear();
            for (int index = 0; index < count; ++index) {
                const int id = m_bytes.at(from + 1 + 2 * index);
                const int tables = m_bytes.at(from + 2 + 2 * index);
                const auto frame = std::find_if(m_components.begin(), m_components.end(),
                    [id](const Component &each) { return each.id == id; });
                if (tables < 0 || frame == m_components.end())
                    return false;
                Component component = *frame;
                component.dcTable = (tables >> 4) & 3;
                component.acTable = tables & 3;
                m_scan.push_back(component);
            }
        }
        return true;
    }

    // Whether the file, ending inside the coded data at `data` of the scan just read, holds the whole picture: the
    // scan completes a sequential picture coded with Huffman tables, and its data holds every block of it.
    bool endsWithLastScan(qint64 data)
    {
        if ((m_frame != 0xc0 && m_frame != 0xc1) || m_width <= 0 || m_height <= 0 || m_scan.empty())
            return false;
        QSet<int> covered = m_scanned;
        for (const Component &each : m_scan) {
            covered.insert(each.id);
            if (!m_tables[0][each.dcTable].present || !m_tables[1][each.acTable].present)
                return false;
        }
        for (const Component &each : m_components) {
            if (!covered.contains(each.id))
                return false;
        }
        int widest = 1;
        int tallest = 1;
        for (const Component &each : m_components) {
            widest = std::max(widest, each.horizontal);
            tallest = std::max(tallest, each.vertical);
        }
        const auto blocksAcross = [](qint64 samples, int size) { return (samples + size - 1) / size; };
        // One component alone goes block by block over its own samples; several go a unit of their blocks at a time.
        qint64 units = 0;
        std::vector<std::pair<const Component *, int>> unit;
        if (m_scan.size() == 1) {
            const Component &only = m_scan.front();
            const qint64 width = blocksAcross(qint64(m_width) * only.horizontal, widest);
            const qint64 height = blocksAcross(qint64(m_height) * only.vertical, tallest);
            units = blocksAcross(width, 8) * blocksAcross(height, 8);
            unit.emplace_back(&only, 1);
        } else {
            units = blocksAcross(m_width, 8 * widest) * blocksAcross(m_height, 8 * tallest);
            for (const Component &each : m_scan)
                unit.emplace_back(&each, each.horizontal * each.vertical);
        }
        ScanBits bits(m_bytes, data);
        for (qint64 index = 0; index < units; ++index) {
            if (m_restartInterval > 0 && index > 0 && index % m_restartInterval == 0 && !bits.restart())
                return false;
            for (const auto &[component, blocks] : unit) {
                for (int block = 0; block < blocks; ++block) {
                    if (!codedBlock(bits, *component))
                        return false;
                }
            }
        }
        return true;
    }

    // Follows one block's codes: its DC difference, then its AC runs to the end of the block.
    bool codedBlock(ScanBits &bits, const Component &component) const
    {
        const int size = bits.symbol(m_tables[0][component.dcTable]);
        if (size < 0 || size > 16 || !bits.skip(size))
            return false;
        for (int coefficient = 1; coefficient < 64;) {
            const int run = bits.symbol(m_tables[1][component.acTable]);
            if (run < 0)
                return false;
            if ((run & 15) == 0) {
                if (run != 0xf0)
                    return true; // the end of the block
                coefficient += 16;
                continue;
            }
            coefficient += (run >> 4) + 1;
            if (coefficient > 64 || !bits.skip(run & 15))
                return false;
        }
        return true;
    }

    BlockCursor &m_bytes;
    int m_frame = 0;
    int m_width = 0;
    int m_height = 0;
    int m_restartInterval = 0;
    std::vector<Component> m_components;
    std::vector<Component> m_scan;
    QSet<int> m_scanned;
    HuffmanTable m_tables[2][4];
};

// The most scans of a JPEG followed: each is a pass over every block of the picture, and a progressive picture takes
// a dozen at most.
constexpr int kMostJpegScans = 100;

// libjpeg reading a device a block at a time; past its end it gives an end marker, and the decoder says (as a warning)
// whether its data stopped inside a scan.
struct JpegSource {
    jpeg_source_mgr manager{};
    QIODevice *device = nullptr;
    QByteArray block;

    static constexpr qint64 kBlockBytes = 64 * 1024;
    static constexpr JOCTET kEnd[2] = {0xff, JPEG_EOI};

    static JpegSource &of(j_decompress_ptr decoder) { return *reinterpret_cast<JpegSource *>(decoder->src); }
    static void start(j_decompress_ptr) {}
    static boolean fill(j_decompress_ptr decoder)
    {
        JpegSource &source = of(decoder);
        source.block = source.device->read(kBlockBytes);
        if (source.block.isEmpty()) {
            source.manager.next_input_byte = kEnd;
            source.manager.bytes_in_buffer = sizeof kEnd;
        } else {
            source.manager.next_input_byte = reinterpret_cast<const JOCTET *>(source.block.constData());
            source.manager.bytes_in_buffer = std::size_t(source.block.size());
        }
        return TRUE;
    }
    static void skip(j_decompress_ptr decoder, long count)
    {
        JpegSource &source = of(decoder);
        while (count > 0) {
            if (source.manager.bytes_in_buffer == 0)
                fill(decoder);
            const std::size_t step = std::min(source.manager.bytes_in_buffer, std::size_t(count));
            source.manager.next_input_byte += step;
            source.manager.bytes_in_buffer -= step;
            count -= long(step);
        }
    }
    static void end(j_decompress_ptr) {}
};

// libjpeg's errors, warnings (data that does not decode as its tables say: "corrupt data") and its progress, each
// ending the decoding at once by a jump back to where it began.
struct JpegFailure {
    jpeg_error_mgr manager{};
    jpeg_progress_mgr progress{};
    std::jmp_buf back{};
    bool tooManyScans = false;

    static JpegFailure &of(j_common_ptr decoder) { return *reinterpret_cast<JpegFailure *>(decoder->err); }
    [[noreturn]] static void fail(j_common_ptr decoder) { std::longjmp(of(decoder).back, 1); }
    static void message(j_common_ptr decoder, int level)
    {
        // Warnings of the data fail it; those of a file's labels (a JFIF version, an Adobe colour transform, an
        // embedded colour profile) leave its picture as it is.
        const int code = decoder->err->msg_code;
        if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM && code != JWRN_BOGUS_ICC)
            fail(decoder);
    }
    static void quiet(j_common_ptr) {}
    static void progressed(j_common_ptr decoder)
    {
        const auto *decompress = reinterpret_cast<j_decompress_ptr>(decoder);
        if (decompress->input_scan_number > kMostJpegScans) {
            of(decoder).tooManyScans = true;
            fail(decoder);
        }
    }
};

// Why a JPEG's data does not decode whole (as PictureRead::failure), empty when every scan's data decodes with its
// tables, to the last block, with nothing left over: a Huffman table with more codes than its lengths have room for, a
// code no table holds, data that ends inside a scan or runs past its blocks. The data is decoded at an eighth of the
// picture's size (every coefficient is read, few are turned into pixels), with at most `memoryLimitMegabytes` for
// the coefficients a picture of several scans keeps, and at most kMostJpegScans scans. Reads the device from its
// position; it is put back.
QString jpegDecodeRefusal(QIODevice &device, int memoryLimitMegabytes)
{
    const qint64 start = device.pos();
    JpegSource source;
    source.device = &device;
    source.manager.init_source = JpegSource::start;
    source.manager.fill_input_buffer = JpegSource::fill;
    source.manager.skip_input_data = JpegSource::skip;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = JpegSource::end;
    JpegFailure failure;
    jpeg_decompress_struct decoder{};
    decoder.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JpegFailure::fail;
    failure.manager.emit_message = JpegFailure::message;
    failure.manager.output_message = JpegFailure::quiet;
    failure.progress.progress_monitor = JpegFailure::progressed;
    // Plain data only from here to the end: a jump back leaves no destructor unrun.
    std::vector<JSAMPLE> row;
    // Set between the jump's start and a jump back: kept in memory, never in a register the jump restores.
    volatile bool created = false;
    volatile bool decoded = false;
    if (setjmp(failure.back) == 0) {
        jpeg_create_decompress(&decoder);
        created = true;
        decoder.mem->max_memory_to_use = long(memoryLimitMegabytes) * kMegabyte;
        decoder.src = &source.manager;
        decoder.progress = &failure.progress;
        jpeg_read_header(&decoder, TRUE);
        decoder.scale_num = 1;
        decoder.scale_denom = 8;
        decoder.dct_method = JDCT_IFAST;
        decoder.do_fancy_upsampling = FALSE;
        decoder.do_block_smoothing = FALSE;
        decoder.quantize_colors = FALSE;
        jpeg_start_decompress(&decoder);
        row.resize(std::size_t(decoder.output_width) * std::size_t(decoder.output_components));
        JSAMPROW rows[1] = {row.data()};
        while (decoder.output_scanline < decoder.output_height)
            jpeg_read_scanlines(&decoder, rows, 1);
        jpeg_finish_decompress(&decoder);
        decoded = true;
    }
    const int code = failure.manager.msg_code;
    const QSize stated(int(decoder.image_width), int(decoder.image_height));
    if (created)
        jpeg_destroy_decompress(&decoder);
    device.seek(start);
    if (decoded)
        return {};
    if (failure.tooManyScans)
        return QStringLiteral("it cannot be checked: it states too many pictures or parts");
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        return QStringLiteral("it is too large to use (%1 × %2)").arg(stated.width()).arg(stated.height());
    return QStringLiteral("it is damaged and cannot be read");
}

// Whether a WebP file holds all its container says it holds.
bool webpIsWhole(BlockCursor &bytes)
{
    const std::optional<quint64> length = bytes.number(4, 4, false);
    return length && 8 + qint64(*length) <= bytes.size();
}

// Whether a GIF's blocks run to its trailer: its colour tables, each extension's and picture's data blocks.
bool gifIsWhole(BlockCursor &bytes)
{
    // Past a colour table of the size `flags` state, when they state one.
    const auto colourTable = [](int flags) { return (flags & 0x80) ? 3 * (qint64(1) << ((flags & 7) + 1)) : 0; };
    // Past a run of data blocks, each led by its length, to the empty one that ends it.
    const auto dataBlocks = [&bytes](qint64 &offset) {
        for (;;) {
            const int length = bytes.at(offset);
            if (length < 0)
                return false;
            offset += 1 + length;
            if (length == 0)
                return true;
        }
    };
    const int screen = bytes.at(10);
    if (screen < 0)
        return false;
    for (qint64 offset = 13 + colourTable(screen);;) {
        switch (bytes.at(offset)) {
        case 0x3b: // the trailer
            return true;
        case 0x21: // an extension: its label, then its data
            offset += 2;
            if (!dataBlocks(offset))
                return false;
            break;
        case 0x2c: { // a picture: where it lies, its own colours, the code size of its data, then its data
            const int flags = bytes.at(offset + 9);
            if (flags < 0)
                return false;
            offset += 10 + colourTable(flags) + 1;
            if (!dataBlocks(offset))
                return false;
            break;
        }
        default:
            return false;
        }
    }
}

// What a walk of a picture's structure found: every part it states lies within the file, a part runs past the end, or
// the structure states more than can be followed within the walk's bound.
enum class Walked { whole, cut, unjudged };

Walked walkedOf(bool whole)
{
    return whole ? Walked::whole : Walked::cut;
}

// Whether `length` bytes from `offset` lie within a file of `size` bytes, with no sum that can overflow.
bool liesWithin(quint64 offset, quint64 length, qint64 size)
{
    const quint64 end = quint64(std::max<qint64>(0, size));
    return offset <= end && length <= end - offset;
}

// The size a BMP's header states, before any reader is asked (Qt's refuses a large one as no picture); none when the
// header is not one.
std::optional<QSize> bmpStatedSize(BlockCursor &bytes)
{
    if (bytes.at(0) != 'B' || bytes.at(1) != 'M')
        return std::nullopt;
    const std::optional<quint64> header = bytes.number(14, 4, false);
    if (header == quint64(12)) {
        const std::optional<quint64> width = bytes.number(18, 2, false);
        const std::optional<quint64> height = bytes.number(20, 2, false);
        if (!width || !height)
            return std::nullopt;
        return QSize(int(*width), int(*height));
    }
    if (!header || *header < 40)
        return std::nullopt;
    const std::optional<quint64> width = bytes.number(18, 4, false);
    const std::optional<quint64> height = bytes.number(22, 4, false);
    if (!width || !height)
        return std::nullopt;
    // A negative height states rows from the top down; the most negative one has no positive twin.
    const qint32 rows = qint32(quint32(*height));
    if (qint32(quint32(*width)) <= 0 || rows == 0 || rows == std::numeric_limits<qint32>::min())
        return std::nullopt;
    return QSize(qint32(quint32(*width)), rows < 0 ? -rows : rows);
}

// Whether a BMP file is as long as its header says, and holds every row of pixels its header states (an RLE
// picture's runs are followed to their end).
bool bmpIsWhole(BlockCursor &bytes)
{
    const std::optional<quint64> stated = bytes.number(2, 4, false);
    const std::optional<quint64> pixels = bytes.number(10, 4, false);
    const std::optional<quint64> header = bytes.number(14, 4, false);
    if (!stated || !pixels || !header || !liesWithin(0, *stated, bytes.size()) || !liesWithin(*pixels, 0, bytes.size()))
        return false;
    const std::optional<QSize> size = bmpStatedSize(bytes);
    if (!size)
        return false;
    quint64 bits = 0;
    quint64 compression = 0;
    quint64 imageSize = 0;
    if (*header == 12) {
        bits = bytes.number(24, 2, false).value_or(0);
    } else {
        bits = bytes.number(28, 2, false).value_or(0);
        compression = bytes.number(30, 4, false).value_or(0);
        imageSize = bytes.number(34, 4, false).value_or(0);
    }
    if (bits == 0 || bits > 64)
        return false;
    const quint64 rows = quint64(size->height());
    const quint64 start = *pixels;
    switch (compression) {
    case 0: // plain rows, each padded to four bytes
    case 3: // the same, with masks of its channels
    case 6: {
        // At most 2^31 pixels of 64 bits: a row is below 2^38 bytes, and rows × row is compared by division.
        const quint64 row = (quint64(size->width()) * bits + 31) / 32 * 4;
        const quint64 room = quint64(bytes.size()) - start;
        return row == 0 || rows <= room / row;
    }
    case 1: // runs of bytes
    case 2: { // runs of half bytes
        // Each step moves on by two bytes at least: the walk ends at the end of the file.
        for (qint64 offset = qint64(start);;) {
            const int count = bytes.at(offset);
            const int value = bytes.at(offset + 1);
            if (count < 0 || value < 0)
                return false;
            offset += 2;
            if (count > 0 || value == 0) // a run, or the end of a row
                continue;
            if (value == 1) // the end of the picture
                return true;
            if (value == 2) { // a move over pixels
                offset += 2;
                continue;
            }
            // Pixels as they are, padded to two bytes.
            const qint64 length = compression == 1 ? value : (value + 1) / 2;
            offset += (length + 1) / 2 * 2;
            if (offset > bytes.size())
                return false;
        }
    }
    default: // a JPEG or PNG inside: as long as its header says
        return imageSize > 0 && liesWithin(start, imageSize, bytes.size());
    }
}

// The most directories of a TIFF followed: past them, what its pictures hold is not judged.
constexpr int kMostTiffDirectories = 1024;

// Whether every strip or tile of a TIFF's pictures lies within the file, as its directories state them (classic and
// big TIFF, either byte order). Every count and offset is checked against the file's size before it is used, and the
// values read in all are bounded by the file's size: a TIFF that states more than that is not judged. A directory
// that leads back to one already walked ends the chain: the pictures before it were followed.
Walked tiffWalk(BlockCursor &bytes)
{
    const bool bigEndian = bytes.at(0) == 'M';
    const std::optional<quint64> version = bytes.number(2, 2, bigEndian);
    if (!version || (*version != 42 && *version != 43))
        return Walked::cut;
    const bool big = *version == 43;
    const int offsetBytes = big ? 8 : 4;
    const int countBytes = big ? 8 : 2;
    const int entryBytes = big ? 20 : 12;
    const quint64 fileSize = quint64(bytes.size());
    // Each value read costs a step; the file holds at most one value in every byte.
    quint64 steps = fileSize + 4096;
    // Where an entry's values lie and how many, each as wide as its type; none where they do not lie within the file.
    struct Values {
        qint64 at = 0;
        quint64 count = 0;
        int width = 0;
    };
    const auto valuesOf = [&](qint64 entry) -> std::optional<Values> {
        const quint64 type = bytes.number(entry + 2, 2, bigEndian).value_or(0);
        const int width = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
        const std::optional<quint64> count = bytes.number(entry + 4, big ? 8 : 4, bigEndian);
        if (width == 0 || !count || *count == 0 || *count > fileSize / quint64(width))
            return std::nullopt;
        const qint64 field = entry + 4 + (big ? 8 : 4);
        if (*count * quint64(width) <= quint64(offsetBytes))
            return Values{field, *count, width};
        const std::optional<quint64> away = bytes.number(field, offsetBytes, bigEndian);
        if (!away || !liesWithin(*away, *count * quint64(width), bytes.size()))
            return std::nullopt;
        return Values{qint64(*away), *count, width};
    };
    std::optional<quint64> directory = bytes.number(big ? 8 : 4, offsetBytes, bigEndian);
    if (!directory || *directory == 0)
        return Walked::cut;
    QSet<quint64> seen;
    while (directory && *directory != 0) {
        if (seen.contains(*directory))
            return Walked::whole;
        if (seen.size() >= kMostTiffDirectories)
            return Walked::unjudged;
        if (*directory >= fileSize)
            return Walked::cut;
        seen.insert(*directory);
        const qint64 at = qint64(*directory);
        const std::optional<quint64> entries = bytes.number(at, countBytes, bigEndian);
        const quint64 room = fileSize - quint64(at);
        if (!entries || room < quint64(countBytes + offsetBytes)
            || *entries > (room - quint64(countBytes + offsetBytes)) / quint64(entryBytes))
            return Walked::cut;
        if (*entries > steps)
            return Walked::unjudged;
        steps -= *entries;
        std::optional<Values> offsets;
        std::optional<Values> counts;
        for (quint64 index = 0; index < *entries; ++index) {
            const qint64 entry = at + countBytes + qint64(index) * entryBytes;
            const quint64 tag = bytes.number(entry, 2, bigEndian).value_or(0);
            const bool where = tag == 273 || tag == 324; // where each strip or tile lies
            if (!where && tag != 279 && tag != 325) // how long each is
                continue;
            std::optional<Values> &kept = where ? offsets : counts;
            kept = valuesOf(entry);
            if (!kept)
                return Walked::cut;
        }
        if (!offsets || !counts || offsets->count != counts->count)
            return Walked::cut;
        if (offsets->count > steps / 2)
            return Walked::unjudged;
        steps -= offsets->count * 2;
        // A run of offsets, then the run of lengths beside it: the cursor reads each run in a block or a few.
        constexpr quint64 kRun = 4096;
        std::vector<quint64> run;
        for (quint64 first = 0; first < offsets->count; first += kRun) {
            const quint64 last = std::min(offsets->count, first + kRun);
            run.clear();
            for (quint64 index = first; index < last; ++index) {
                const std::optional<quint64> offset
                    = bytes.number(offsets->at + qint64(index) * offsets->width, offsets->width, bigEndian);
                if (!offset)
                    return Walked::cut;
                run.push_back(*offset);
            }
            for (quint64 index = first; index < last; ++index) {
                const std::optional<quint64> length
                    = bytes.number(counts->at + qint64(index) * counts->width, counts->width, bigEndian);
                if (!length || !liesWithin(run[std::size_t(index - first)], *length, bytes.size()))
                    return Walked::cut;
            }
        }
        directory = bytes.number(at + countBytes + qint64(*entries) * entryBytes, offsetBytes, bigEndian);
    }
    return walkedOf(directory.has_value());
}

// Whether the whole picture decodes, for the kinds whose structure is not followed here: their decoders fail on
// data that stops.
bool decodesWhole(QIODevice &device, const QByteArray &format)
{
    const qint64 start = device.pos();
    // The header was within the limits already: the decoder may take what they allow.
    QImageReader::setAllocationLimit(kPictureAllocationLimitMegabytes);
    QImageReader reader(&device, format);
    const bool read = !reader.read().isNull();
    device.seek(start);
    return read;
}

// Why a picture the header took is not whole (as PictureRead::failure): PNG, JPEG, WebP, GIF, BMP and TIFF are
// followed to their end without decoding a pixel, and a JPEG found whole is then decoded (jpegDecodeRefusal, within
// `memoryLimitMegabytes`); with `decodeOthers`, any other kind is decoded whole. Empty when it is whole.
QString endRefusal(QIODevice &device, const QByteArray &format, bool decodeOthers, int memoryLimitMegabytes)
{
    if (device.isSequential())
        return {};
    const bool jpeg = format == "jpeg" || format == "jpg";
    const auto walked = [&device, &format, jpeg]() -> std::optional<Walked> {
        BlockCursor bytes(device);
        if (format == "png")
            return walkedOf(pngIsWhole(bytes));
        if (jpeg)
            return walkedOf(JpegWalk(bytes).whole());
        if (format == "webp")
            return walkedOf(webpIsWhole(bytes));
        if (format == "gif")
            return walkedOf(gifIsWhole(bytes));
        if (format == "bmp")
            return walkedOf(bmpIsWhole(bytes));
        if (format == "tif" || format == "tiff")
            return tiffWalk(bytes);
        return std::nullopt;
    };
    const std::optional<Walked> whole = walked();
    if (whole == Walked::unjudged)
        return QStringLiteral("it cannot be checked: it states too many pictures or parts");
    if (jpeg && whole == Walked::whole)
        return jpegDecodeRefusal(device, memoryLimitMegabytes);
    if (whole ? *whole == Walked::whole : !decodeOthers || decodesWhole(device, format))
        return {};
    return QStringLiteral("it is cut short");
}

// What a chosen picture of a kind the gate cannot tell whole or cut is refused with (Qt's XBM, SVG, TGA and MNG
// readers give a picture for a file that stops short); the sentence puts its name before it.
const QString kKindNotTaken = QStringLiteral("pictures of this kind are not taken here");

// The kinds of Qt's readers that are told whole or cut: followed to their end, or decoded whole by a decoder that
// fails on data that stops. ICNS states no size.
const QSet<QByteArray> &judgedPictureFormats()
{
    static const QSet<QByteArray> judged{"png", "jpeg", "jpg", "webp", "gif", "bmp", "tif", "tiff", "ico", "cur", "pbm",
        "pgm", "ppm", "wbmp", "xpm"};
    return judged;
}

// Why a picture's header refuses it (as PictureRead::failure), empty when it is a picture within the limits and
// whole.
QString headerRefusal(QIODevice &device, const PictureReadOptions &options)
{
    const QByteArray head = device.peek(16);
    if (head.isEmpty())
        return device.errorString().isEmpty() || device.atEnd() ? QStringLiteral("the file is empty") : device.errorString();
    if (looksLikeHeifPicture(head)) {
        if (const std::optional<QString> missing = missingHeifDecoder())
            return *missing;
        if (!canDecodeHeifPictures())
            return QStringLiteral("this build reads no HEIC pictures");
        return heifHeaderRefusal(device, options);
    }
    const qint64 start = device.pos();
    // A BMP's stated size by its own header: Qt's reader takes one too large for it for no picture at all.
    if (head.startsWith("BM") && !device.isSequential()) {
        std::optional<QSize> stated;
        {
            BlockCursor bytes(device);
            stated = bmpStatedSize(bytes);
        }
        if (stated) {
            if (QString refusal = sizeRefusal(*stated, options); !refusal.isEmpty())
                return refusal;
        }
    }
    // No reader learns what a TIFF cut before its directory is (most writers put it after the pixels): its signature
    // and where it says its directory lies tell it was cut short.
    const auto notAPicture = [&device, &head, start] {
        const bool tiff = head.startsWith("II*\0") || head.startsWith("MM\0*") || head.startsWith("II+\0")
            || head.startsWith("MM\0+");
        if (!tiff || device.isSequential() || !device.seek(start))
            return QStringLiteral("it is not a picture");
        QString refusal = endRefusal(device, "tiff", false, 0);
        return refusal.isEmpty() ? QStringLiteral("it is not a picture") : refusal;
    };
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return notAPicture();
    const QByteArray format = reader.format();
    if (!judgedPictureFormats().contains(format.toLower())) {
        if (!device.isSequential())
            device.seek(start);
        return kKindNotTaken;
    }
    // An icon file lists one picture at least. The header of a TGA (which has no signature) reads as a cursor file
    // of none: it is a kind not taken, whether its reader would take it whole or not.
    if ((format == "ico" || format == "cur") && head.size() >= 6 && quint8(head[4]) == 0 && quint8(head[5]) == 0) {
        if (!device.isSequential())
            device.seek(start);
        const int mapType = quint8(head[1]);
        const int imageType = quint8(head[2]);
        const bool tga = mapType <= 1 && (imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9
                                             || imageType == 10 || imageType == 11);
        return tga ? kKindNotTaken : QStringLiteral("it is not a picture");
    }
    // A header that states no size is none a reader decodes: a picture's signature over anything else.
    const QSize stated = reader.size();
    if (!device.isSequential())
        device.seek(start);
    if (!stated.isValid())
        return notAPicture();
    if (QString refusal = sizeRefusal(stated, options); !refusal.isEmpty())
        return refusal;
    // The coefficients a JPEG of several scans keeps take 2 bytes a sample, up to 4 samples a pixel: twice what its
    // picture takes.
    return endRefusal(device, format, true, 2 * options.allocationLimitMegabytes);
}

// A reader's phrase about a chosen file, as a sentence naming it: "it is …" takes the name, a kind that is not taken
// follows "<name>: ", anything else follows "<name> could not be read: ".
QString chosenPictureSentence(const QString &fileName, const QString &refusal)
{
    if (refusal.startsWith(QLatin1String("it ")))
        return fileName + refusal.mid(2);
    if (refusal == kKindNotTaken)
        return fileName + QStringLiteral(": ") + refusal;
    return fileName + QStringLiteral(" could not be read: ") + refusal;
}

} // namespace

PictureRead readPicture(QIODevice &device, const PictureReadOptions &options)
{
    const QByteArray head = device.peek(16);
    if (head.isEmpty())
        return refused(device.errorString().isEmpty() || device.atEnd() ? QStringLiteral("the file is empty")
                                                                       : device.errorString());
    // Qt has no HEIF reader on this system: libheif reads those.
    if (looksLikeHeifPicture(head))
        return readHeif(device, options);
    if (options.whole && !device.isSequential()) {
        // The gate's own judgement, within these limits: a picture is refused for the same reason wherever it is
        // read.
        const qint64 start = device.pos();
        QString refusal = headerRefusal(device, options);
        device.seek(start);
        if (!refusal.isEmpty())
            return refused(std::move(refusal));
    }
    QImageReader::setAllocationLimit(options.allocationLimitMegabytes);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    if (QString refusal = sizeRefusal(stored, options); !refusal.isEmpty())
        return refused(std::move(refusal));
    if (stored.isValid()) {
        // The stored size is before the orientation; a quarter turn swaps what has to fit.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        QSize upright = stored;
        if (turned)
            upright.transpose();
        if (QSize fitted = fittedSize(upright, options.fit); fitted.isValid()) {
            if (turned)
                fitted.transpose();
            reader.setScaledSize(fitted);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        switch (reader.error()) {
        case QImageReader::UnsupportedFormatError:
            return refused(QStringLiteral("it is not a picture"));
        case QImageReader::InvalidDataError:
            return refused(QStringLiteral("the picture in it is damaged or cut short"));
        default:
            return refused(reader.errorString());
        }
    }
    return PictureRead{std::move(image), {}};
}

PictureRead readPictureFile(const QString &path, const PictureReadOptions &options)
{
    if (QString refusal = fileRefusal(path); !refusal.isEmpty())
        return refused(std::move(refusal));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(file.errorString());
    return readPicture(file, options);
}

QStringList readablePictureFileTypes()
{
    // Qt's XBM, SVG, TGA and MNG readers give a picture for a file that stops short, and its ICNS reader states no
    // size: they are not offered.
    QStringList types;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        if (judgedPictureFormats().contains(format.toLower()))
            types.append(QString::fromLatin1(format).toLower());
    }
    // libheif reads these (a build without it says so when one is chosen, rather than hiding them).
    types.append({QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif")});
    // TIFF's short name is as common as its long one.
    if (types.contains(QLatin1String("tiff")))
        types.append(QStringLiteral("tif"));
    types.removeDuplicates();
    return types;
}

std::optional<QString> chosenPictureRefusal(QIODevice &device, const QString &fileName)
{
    PictureReadOptions options;
    options.largestSide = kMaxPictureSide;
    options.allocationLimitMegabytes = kPictureAllocationLimitMegabytes;
    const QString refusal = headerRefusal(device, options);
    if (refusal.isEmpty())
        return std::nullopt;
    return chosenPictureSentence(fileName, refusal);
}

std::optional<QString> chosenPictureFileRefusal(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (QString refusal = fileRefusal(path); !refusal.isEmpty())
        return chosenPictureSentence(name, refusal);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return chosenPictureSentence(name, file.errorString());
    return chosenPictureRefusal(file, name);
}

QString pictureContentType(QIODevice &device)
{
    if (looksLikeHeifPicture(device.peek(16)))
        return QStringLiteral("image/heic");
    const qint64 start = device.pos();
    const QByteArray format = QImageReader::imageFormat(&device).toLower();
    if (!device.isSequential())
        device.seek(start);
    if (format.isEmpty())
        return {};
    for (const QByteArray &type : QImageReader::supportedMimeTypes()) {
        if (QImageReader::imageFormatsForMimeType(type).contains(format))
            return QString::fromLatin1(type);
    }
    return QStringLiteral("image/") + QString::fromLatin1(format);
}

QString pictureFileContentType(const QString &path)
{
    if (!fileRefusal(path).isEmpty())
        return {};
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
    if (type.startsWith(QLatin1String("image/")))
        return type;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? pictureContentType(file) : QString();
}

} // namespace tessary
