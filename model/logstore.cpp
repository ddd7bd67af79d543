#include "model/logstore.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

// Chunks of this size hold most lines; a longer (cut) line gets one of its own.
constexpr qsizetype kChunkBytes = 32 * 1024;
// A log that holds a few lines should not cost a whole chunk.
constexpr qsizetype kFirstChunkBytes = 256;

// The characters at which a text document starts a new line ("\r\n" is one).
bool breaksLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0)
           || c == QChar(0xFDD1);
}

// Document positions a UTF-8 line takes (UTF-16 units), without its break.
qint64 utf16Length(const char *bytes, qsizetype size)
{
    qint64 length = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80)
            length += b >= 0xF0 ? 2 : 1;   // four-byte sequences are surrogate pairs
    }
    return length;
}

} // namespace

LogStore::LogStore(int maxLines)
    : m_maxLines(std::max(1, maxLines))
{
}

QString LogStore::cut(QString line)
{
    if (line.size() <= kMaxLineLength)
        return line;
    qsizetype keep = kMaxLineLength;
    if (line.at(keep - 1).isHighSurrogate())
        --keep;   // never half a character
    const qsizetype dropped = line.size() - keep;
    line.truncate(keep);
    //: Ends a log line that was too long; %n counts the characters left out
    line += QCoreApplication::translate("LogStore", " \u2026 [%n more characters]", nullptr, int(dropped));
    return line;
}

QString LogStore::append(QString line)
{
    line = cut(std::move(line));
    const QStringView view(line);
    qsizetype start = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        if (!breaksLine(view.at(i)))
            continue;
        appendOne(view.sliced(start, i - start));
        if (view.at(i) == u'\r' && i + 1 < view.size() && view.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    appendOne(view.sliced(start));
    return line;
}

void LogStore::appendOne(QStringView line)
{
    // Text that is not valid UTF-16 (a lone surrogate) would not survive
    // UTF-8; it is kept as it came, so the view shows it exactly as before.
    const bool utf8 = line.isValidUtf16();
    const QByteArray bytes = utf8 ? line.toUtf8()
                                  : QByteArray(reinterpret_cast<const char *>(line.utf16()),
                                               line.size() * qsizetype(sizeof(char16_t)));
    const qsizetype size = bytes.size();

    if (m_chunks.empty() || (m_chunks.back().size() + size > kChunkBytes && !m_chunks.back().isEmpty())) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(std::max(size, m_chunks.size() == 1 ? kFirstChunkBytes : kChunkBytes));
    }
    QByteArray &chunk = m_chunks.back();
    if (chunk.size() + size > chunk.capacity())
        chunk.reserve(std::max(chunk.size() + size, std::min(chunk.capacity() * 2, kChunkBytes)));
    const auto offset = quint32(chunk.size());
    chunk.append(bytes);
    m_lines.push_back({m_firstChunk + quint32(m_chunks.size() - 1), offset, quint32(size) | (utf8 ? 0 : kUtf16)});
    ++m_appended;
    while (m_lines.size() > size_t(m_maxLines))
        dropOldest();
}

void LogStore::dropOldest()
{
    const Line oldest = m_lines.front();
    const QByteArray &chunk = m_chunks.front();
    const quint32 size = oldest.size & ~kUtf16;
    m_droppedLength += 1 + ((oldest.size & kUtf16) ? size / 2 : utf16Length(chunk.constData() + oldest.offset, size));
    m_lines.pop_front();
    // Chunks before the one holding the oldest line kept hold nothing any more.
    const quint32 keepFrom = m_lines.empty() ? m_firstChunk + quint32(m_chunks.size() - 1) : m_lines.front().chunk;
    while (m_firstChunk != keepFrom) {
        m_chunks.pop_front();
        ++m_firstChunk;
    }
}

void LogStore::clear()
{
    std::deque<QByteArray>().swap(m_chunks);
    std::deque<Line>().swap(m_lines);
    m_firstChunk = 0;
    m_droppedLength = 0;
    ++m_clears;
}

QString LogStore::decode(const Line &l) const
{
    const QByteArray &chunk = m_chunks[l.chunk - m_firstChunk];
    const char *bytes = chunk.constData() + l.offset;
    const quint32 size = l.size & ~kUtf16;
    if (l.size & kUtf16) {
        QString text(qsizetype(size / 2), Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size);   // the bytes need not be aligned for QChar
        return text;
    }
    return QString::fromUtf8(bytes, qsizetype(size));
}

QString LogStore::line(int i) const
{
    if (i < 0 || i >= size())
        return {};
    return decode(m_lines[size_t(i)]);
}

int LogStore::lineLength(int i) const
{
    if (i < 0 || i >= size())
        return 0;
    const Line &l = m_lines[size_t(i)];
    const quint32 size = l.size & ~kUtf16;
    if (l.size & kUtf16)
        return int(size / 2);
    return int(utf16Length(m_chunks[l.chunk - m_firstChunk].constData() + l.offset, size));
}

QStringList LogStore::lines() const
{
    QStringList all;
    all.reserve(size());
    for (const Line &l : m_lines)
        all.append(decode(l));
    return all;
}

QString LogStore::text() const
{
    qsizetype bytes = 0;
    for (const QByteArray &chunk : m_chunks)
        bytes += chunk.size();
    QString all;
    all.reserve(bytes + size());
    for (const Line &l : m_lines) {
        if (&l != &m_lines.front())
            all += QLatin1Char('\n');
        all += decode(l);
    }
    return all;
}

qsizetype LogStore::memoryUsed() const
{
    qsizetype bytes = qsizetype(m_lines.size() * sizeof(Line));
    for (const QByteArray &chunk : m_chunks)
        bytes += chunk.capacity();
    return bytes;
}
