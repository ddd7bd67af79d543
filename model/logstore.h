#pragma once
// The lines of one robot's log, kept compactly for as long as no view shows
// them: a text document costs about 180 bytes of bookkeeping per line on top
// of the text, more than the text itself, for every robot whether shown or not.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>

class LogStore
{
public:
    // The newest lines a log keeps; older ones drop off the top.
    static constexpr int kMaxLines = 8192;
    // Longer lines are kept cut. Laying out one paragraph costs far more than
    // its length: a single robot line of 256 KB held the window for seconds and
    // one of a megabyte for most of a minute. Nobody reads that far into a line.
    static constexpr qsizetype kMaxLineLength = 8192;

    explicit LogStore(int maxLines = kMaxLines);

    // Keeps a line as a log view shows it: cut when too long, and split where
    // a text document starts a new line, so the store's lines are the view's
    // lines one for one. Returns the (cut) text to hand to a view.
    QString append(QString line);
    void clear();

    int size() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    // Oldest first.
    QString line(int i) const;
    // Its length in UTF-16 units, without decoding it.
    int lineLength(int i) const;
    QStringList lines() const;
    // All lines joined by line breaks, as one document edit takes them.
    QString text() const;

    // How far the first kept line has moved down since the last clear, in the
    // positions of a document holding the lines (each line plus its break).
    qint64 droppedLength() const { return m_droppedLength; }
    // Lines added since the store was made; never goes back.
    quint64 appendedCount() const { return m_appended; }
    // How often the store was cleared; never goes back.
    quint64 clearCount() const { return m_clears; }

    // Bytes held for the text (allocated, including slack) and line index.
    qsizetype memoryUsed() const;

    // The line cut to kMaxLineLength characters with a note of what was left out.
    static QString cut(QString line);

private:
    struct Line
    {
        quint32 chunk;    // sequence number of the chunk holding the bytes
        quint32 offset;   // inside the chunk
        quint32 size;     // bytes, with kUtf16 set for text kept as UTF-16
    };
    static constexpr quint32 kUtf16 = 0x80000000u;

    void appendOne(QStringView line);
    void dropOldest();
    QString decode(const Line &l) const;

    int m_maxLines;
    // Lines back to back, no separators; a chunk goes when its last line does.
    std::deque<QByteArray> m_chunks;
    quint32 m_firstChunk = 0;
    std::deque<Line> m_lines;
    qint64 m_droppedLength = 0;
    quint64 m_appended = 0;
    quint64 m_clears = 0;
};
