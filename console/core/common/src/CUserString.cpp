/*
 * Buffers text for a CLogPane in two strings: m_text mirrors what the pane should show, and
 * m_pending collects text queued by Add, AddChar, Printf, AddLine and AddTimestamp. Update moves
 * the pending text into m_text, trims it to the length limit and sends it to the pane. It appends
 * only the new part when the pane is known to match, and rewrites the whole text otherwise. Append
 * writes straight into m_text and marks the pane out of step. ParseKeyword splits a keyword line
 * of m_text into tokens that the GetToken methods read.
 */
#include "CUserString.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "CLocaleNumber.h"

namespace {

constexpr std::size_t kMaxPrintfLength = 299;

// UTF-8 continuation bytes have the bit pattern 10xxxxxx; the front trim in Update skips past
// them.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

CUserString::CUserString(CLogPane* pane) : m_pane(pane) {}

CUserString::~CUserString() = default;

// Bypasses m_pending and leaves m_dirty alone, so this text reaches the pane only with the next
// Update that other queued text triggers.
void CUserString::Append(const char* text) {
    if (text) m_text += text;
    m_paneInSync = false;
}

void CUserString::AppendString(const std::string& text) {
    m_text += text;
    m_paneInSync = false;
}

void CUserString::Add(const char* text) {
    if (text) m_pending += text;
    m_dirty = true;
}

void CUserString::AddString(const std::string& text) {
    m_pending += text;
    m_dirty = true;
}

void CUserString::AddChar(char c) {
    m_pending += c;
    m_dirty = true;
}

void CUserString::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormatC(format, args);
    va_end(args);
    if (text.size() > kMaxPrintfLength) text.resize(kMaxPrintfLength);
    AddString(text);
}

void CUserString::AddLine(const char* text) {
    if (text) Add(text);
    Add("\r\n");
}

void CUserString::AddTimestamp(bool lineEnd) {
    // The first field is the milliseconds since the previous timestamp, read before the timer
    // restarts; 12 ms at 14:03:07.045 prints "0012ms 14:03:07.045".
    const std::uint32_t sinceLast = m_stampTimer.GetElapsed();
    m_stampTimer.Start();

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    Printf("%04ldms %02d:%02d:%02d.%03d", static_cast<long>(sinceLast), local.tm_hour, local.tm_min,
           local.tm_sec, static_cast<int>(millis));
    if (lineEnd) Add("\r\n");
}

bool CUserString::Update(bool scroll) {
    // Without a window nothing is sent, and the pending text stays queued for a later call.
    if (!m_dirty || !m_pane || !m_pane->HasWindow()) return false;
    m_text += m_pending;
    bool cut = false;
    if (!m_unlimited && m_text.size() > static_cast<std::size_t>(m_maxLength)) {
        // With m_maxLength 100 and 130 bytes, the first 30 bytes go, plus any continuation bytes
        // right after them; a limit of 0 erases everything.
        std::size_t front = m_text.size() - static_cast<std::size_t>(m_maxLength);
        // Never leave half a UTF-8 character at the front.
        while (front < m_text.size() && IsUtf8Continuation(m_text[front])) ++front;
        m_text.erase(0, front);
        cut = true;
    }
    // The order matters: AppendText is tried only when nothing was trimmed and the pane already
    // matched m_text without the pending part; if it fails, the whole text is set instead.
    if (cut || !m_paneInSync || !m_pane->AppendText(m_pending)) m_pane->SetText(m_text);
    m_paneInSync = true;
    m_pending.clear();
    m_dirty = false;
    if (scroll) ScrollToEnd();
    return true;
}

void CUserString::Print(const char* text) {
    Add(text);
    Update(true);
}

// keepPane leaves the pane's contents and m_dirty untouched but marks the pane out of step, so the
// next Update that runs replaces the pane's text with the new m_text.
void CUserString::Clear(bool keepPane) {
    m_text.clear();
    m_pending.clear();
    m_paneInSync = false;
    if (keepPane || !m_pane) return;
    // Without a window the pane stays out of step, and the m_dirty set below makes the next Update
    // with a window rewrite it.
    if (m_pane->HasWindow()) {
        m_pane->ClearAll();
        m_paneInSync = true;
    }
    m_dirty = true;
}

void CUserString::ScrollToEnd() {
    if (m_pane && m_pane->HasWindow()) m_pane->ScrollLines(m_pane->GetLineCount());
}

// A negative n switches the limit off and leaves m_maxLength unchanged.
void CUserString::SetMaxLength(int n) {
    m_unlimited = n < 0;
    if (!m_unlimited) m_maxLength = n;
}

// Without a window, the last computed position is returned unchanged.
CaretPosition CUserString::GetCaretPos() {
    if (m_pane && m_pane->HasWindow()) {
        const int index = m_pane->GetSelectionStart();
        m_caret.line = m_pane->LineFromChar(index);
        m_caret.column = index - m_pane->LineIndex(m_caret.line);
        m_caret.index = index;
    }
    return m_caret;
}

bool CUserString::ParseKeyword(const char* keyword, const char* separators, char commentChar) {
    if (!keyword || !*keyword) return false;
    // Only the first occurrence of keyword in the whole text is examined, and only spaces and tabs
    // may stand between the start of m_text and that keyword.
    const std::size_t found = m_text.find(keyword);
    if (found == std::string::npos) return false;
    m_tokenCount = 0;
    const std::size_t keywordLength = std::strlen(keyword);
    const std::string head = m_text.substr(0, found + keywordLength);
    const std::string tail = m_text.substr(found + keywordLength);

    // The keyword must be the line's first word.
    const std::size_t start = head.find_first_not_of(" \t");
    // A leading commentChar rejects the line, so with '#' the text "  FREQ 1e9" passes and "# FREQ
    // 1e9" fails.
    if (start != std::string::npos && head[start] == commentChar) return false;
    if (start == std::string::npos || head.compare(start, std::string::npos, keyword) != 0) return false;

    const std::string separatorSet = separators ? separators : "";
    std::string stops = separatorSet;
    // A token ends at a separator or at commentChar, and only a separator lets parsing go on, so
    // nothing after a comment is tokenized.
    stops += commentChar;
    std::size_t pos = 0;
    // The tail " 1e9, 2" with separators ", " yields "1e9" (ended by ',') and then "2" (ended by
    // the end of the text), leaving m_tokenCount at 2.
    while (pos < tail.size()) {
        pos = tail.find_first_not_of(separatorSet, pos);
        if (pos == std::string::npos) break;
        const std::size_t end = tail.find_first_of(stops, pos);
        const bool atSeparator =
            end != std::string::npos && separatorSet.find(tail[end]) != std::string::npos;
        const std::string token = tail.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (token.empty()) break;
        // Room for ten tokens: further ones are ignored.
        if (m_tokenCount < kMaxTokens) m_tokens[static_cast<std::size_t>(m_tokenCount++)] = token;
        if (!atSeparator) break;
        pos = end + 1;
    }
    return true;
}

// The index is checked against kMaxTokens, not m_tokenCount, so a slot past the current count
// returns what an earlier parse stored there.
const char* CUserString::GetToken(int index) const {
    if (index < 0 || index >= kMaxTokens) return "";
    return m_tokens[static_cast<std::size_t>(index)].c_str();
}

std::int32_t CUserString::GetTokenLong(int index) const { return TextToLong(GetToken(index)); }

// Goes through CLocaleNumber, so a comma in the token is read as a decimal point.
double CUserString::GetTokenDouble(int index) const { return CLocaleNumber().TextToDouble(GetToken(index)); }
