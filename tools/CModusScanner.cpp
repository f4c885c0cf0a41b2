/*
 * Steps through the tags of a text held in memory, from one '<' to the next. readNext skips what
 * is not an element and hands each tag to readStartTag or readEndTag, which set the token, the
 * name and the stack of open elements. Names and attribute ranges point into the caller's buffer,
 * so it must outlive the scanner. The first error or the end of the text sets `finished`, after
 * which readNext does nothing.
 */
#include "CModusScanner.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CModusScanner", text);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

CModusScanner::CModusScanner(const char *data, qint64 size)
    : begin(data), end(data + size), position(data)
{ }

// Only the first error is kept, with its position; the scan stops in either case.
void CModusScanner::fail(const char *at, const QString &text)
{
    if (error.isEmpty()) {
        error = text;
        errorAt = std::min(at, end);
    }
    token = Token::None;
    finished = true;
}

// Counts line breaks from the start of the text on each call, so the cost grows with the position.
// Without an error it tells where the scan stands.
qint64 CModusScanner::lineNumber() const
{
    const char *at = errorAt ? errorAt : position;
    return std::count(begin, at, '\n') + 1;
}

qint64 CModusScanner::columnNumber() const
{
    const char *at = errorAt ? errorAt : position;
    const char *lineStart = at;
    while (lineStart > begin && lineStart[-1] != '\n')
        --lineStart;
    return at - lineStart + 1;
}

void CModusScanner::finish()
{
    token = Token::None;
    finished = true;
    // An open element is reported first, and the innermost one is named.
    if (!open.isEmpty())
        fail(end, tr("premature end of document: \"%1\" is not closed").arg(open.last()));
    else if (!rootSeen)
        fail(end, tr("premature end of document: no document element"));
}

// On success the scan continues just behind the terminator; on failure the error is already set
// and the caller only has to return.
bool CModusScanner::skipPast(const char *terminator, const QString &what)
{
    const size_t length = std::strlen(terminator);
    const char *found = std::search(position, end, terminator, terminator + length);
    if (found == end) {
        fail(end, tr("premature end of document in %1").arg(what));
        return false;
    }
    position = found + length;
    return true;
}

const char *CModusScanner::nameEnd(const char *from) const
{
    while (from < end && !isSpace(*from) && *from != '>' && *from != '/')
        ++from;
    return from;
}

void CModusScanner::readNext()
{
    if (finished)
        return;
    // The second half of "<a/>": no text is consumed, and name() still gives "a" because the start
    // tag's name is left in place.
    if (pendingEnd) {
        pendingEnd = false;
        token = Token::End;
        open.removeLast();
        return;
    }
    while (true) {
        const void *found = std::memchr(position, '<', size_t(end - position));
        if (!found) {
            position = end;
            finish();
            return;
        }
        const char *tag = static_cast<const char *>(found);
        position = tag + 1;
        if (position >= end) {
            fail(tag, tr("premature end of document in a tag"));
            return;
        }
        // Comments and CDATA sections are tested before the plain '!', which would otherwise take
        // them for a document type declaration. They are skipped whole, so a '<' inside them
        // starts no tag.
        if (*position == '?') {
            if (!skipPast("?>", tr("a processing instruction")))
                return;
        } else if (end - position >= 3 && std::memcmp(position, "!--", 3) == 0) {
            if (!skipPast("-->", tr("a comment")))
                return;
        } else if (end - position >= 8 && std::memcmp(position, "![CDATA[", 8) == 0) {
            if (!skipPast("]]>", tr("a CDATA section")))
                return;
        } else if (*position == '!') {
            // <!DOCTYPE ...>, with an internal subset in brackets.
            const char *close = std::find(position, end, '>');
            // In <!DOCTYPE a [<!ENTITY b "c">]> the first '>' belongs to the subset. A '[' before
            // it shows this, so the scan goes past the ']' before it looks for the closing '>'.
            const char *bracket = std::find(position, close, '[');
            if (bracket != close) {
                position = bracket;
                if (!skipPast("]", tr("the document type declaration")))
                    return;
            }
            if (!skipPast(">", tr("the document type declaration")))
                return;
        } else if (*position == '/') {
            readEndTag();
            return;
        } else {
            readStartTag();
            return;
        }
    }
}

void CModusScanner::readEndTag()
{
    const char *tag = position - 1;
    nameBegin = position + 1;
    const char *after = nameEnd(nameBegin);
    nameSize = int(after - nameBegin);
    const char *close = std::find(after, end, '>');
    if (close == end) {
        fail(tag, tr("premature end of document in a tag"));
        return;
    }
    // Elements must close in reverse order: in "<a><b></a>" the end tag "a" meets the open "b" and
    // fails.
    if (open.isEmpty() || open.last() != name()) {
        fail(tag,
            open.isEmpty()
                ? tr("end tag \"%1\" without a start tag").arg(name())
                : tr("the end tag \"%1\" does not match the open \"%2\"").arg(name(), open.last()));
        return;
    }
    open.removeLast();
    position = close + 1;
    token = Token::End;
}

void CModusScanner::readStartTag()
{
    const char *tag = position - 1;
    nameBegin = position;
    const char *cursor = nameEnd(nameBegin);
    nameSize = int(cursor - nameBegin);
    if (nameSize == 0) {
        fail(tag, tr("a tag without a name"));
        return;
    }
    // An empty stack after the root was seen means the root is closed, so a second top-level
    // element is refused.
    if (open.isEmpty() && rootSeen) {
        fail(tag, tr("extra content at the end of the document"));
        return;
    }
    attributesBegin = cursor;
    // The tag ends at the first '>' outside a quoted value.
    while (cursor < end && *cursor != '>') {
        // Jumps to the matching quote, so the '>' in <a b="x>y"> does not end the tag.
        if (*cursor == '"' || *cursor == '\'') {
            const char *closing = std::find(cursor + 1, end, *cursor);
            if (closing == end)
                break;
            cursor = closing;
        }
        ++cursor;
    }
    if (cursor >= end) {
        fail(tag, tr("premature end of document in the tag \"%1\"").arg(name()));
        return;
    }
    // The name is not empty here, so the byte before the cursor lies within the tag. For "<a/>"
    // the slash is left out of the attribute range, which becomes empty.
    const bool empty = cursor[-1] == '/';
    attributesEnd = empty ? cursor - 1 : cursor;
    position = cursor + 1;
    rootSeen = true;
    // Pushed for an empty element too, since readNext pops it when it delivers the pending end.
    open.append(name());
    pendingEnd = empty;
    token = Token::Start;
}

// Walks the attributes from the first one on every call. Whole pairs are stepped over, so in
// b="typ=1" the text inside the quotes is not mistaken for a name. An attribute without a quoted
// value ends the search with an empty result.
QString CModusScanner::attribute(const char *attributeName) const
{
    if (token != Token::Start)
        return QString();
    const size_t wanted = std::strlen(attributeName);
    const char *cursor = attributesBegin;
    while (cursor < attributesEnd) {
        while (cursor < attributesEnd && isSpace(*cursor))
            ++cursor;
        const char *nameStart = cursor;
        while (cursor < attributesEnd && *cursor != '=' && !isSpace(*cursor))
            ++cursor;
        const size_t length = size_t(cursor - nameStart);
        while (cursor < attributesEnd && (isSpace(*cursor) || *cursor == '='))
            ++cursor;
        if (cursor >= attributesEnd || (*cursor != '"' && *cursor != '\''))
            return QString();
        const char *valueEnd = std::find(cursor + 1, attributesEnd, *cursor);
        // The lengths are compared first, so "typ" does not match an attribute "type".
        if (length == wanted && std::memcmp(nameStart, attributeName, wanted) == 0)
            return QString::fromUtf8(cursor + 1, int(valueEnd - cursor - 1));
        cursor = valueEnd + 1;
    }
    return QString();
}
