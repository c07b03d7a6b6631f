#include "core/accounts/LookAlikeUsernames.h"

#include <QChar>
#include <QHash>
#include <QSet>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <functional>

namespace quellora {

namespace {

QString codePoint(char32_t c) {
    return QStringLiteral("U+") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

QString shownCharacter(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

bool latinLetter(char32_t c) {
    return QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin;
}

// Characters that take no room: format characters, the grapheme joiner and variation selectors.
bool invisible(char32_t c) {
    return QChar::category(c) == QChar::Other_Format || c == 0x034F || (c >= 0xFE00 && c <= 0xFE0F);
}

bool blank(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
        return true;
    default:
        return QChar::isSpace(c);
    }
}

// An apostrophe or tone written as a letter that belongs to no alphabet ("ʼ" in "Ngʼangʼa"):
// part of a name, but no letter a login holds beside Latin ones.
bool modifierLetter(char32_t c) {
    return QChar::category(c) == QChar::Letter_Modifier &&
           (QChar::script(c) == QChar::Script_Common || QChar::script(c) == QChar::Script_Inherited);
}

enum class Breach { None, Invisible, Blank, OtherScript };

// The first character that keeps a name from being a login, and why.
std::pair<Breach, char32_t> firstBreach(const QString &name) {
    const QList<uint> characters = name.toUcs4();
    bool latin = false;
    for (const uint c : characters)
        latin = latin || latinLetter(c);
    for (const uint c : characters) {
        if (invisible(c)) return {Breach::Invisible, c};
        if (blank(c)) return {Breach::Blank, c};
        if (latin && QChar::isLetter(c) && QChar::script(c) != QChar::Script_Latin)
            return {Breach::OtherScript, c};
    }
    return {Breach::None, 0};
}

icu::UnicodeString toIcu(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// ICU's spoof checker, opened once and used only through its const calls, which ICU makes safe
// on any thread.
class Skeletons {
public:
    Skeletons() {
        UErrorCode status = U_ZERO_ERROR;
        m_checker = uspoof_open(&status);
        if (U_FAILURE(status)) {
            uspoof_close(m_checker);
            m_checker = nullptr;
            return;
        }
        m_nfkc = icu::Normalizer2::getNFKCInstance(status);
        if (U_FAILURE(status)) {
            m_nfkc = nullptr;
            return;
        }
        // A letter with no case of its own that the skeleton gives for cased letters (a small
        // "κ" or "к" and the small capital "ᴋ" all give "ĸ"): in capitals those cased letters
        // read as one letter ("Κ", "К" as "K"), and usernames are compared in any case, so the
        // caseless letter stands for that letter. Taken from ICU's tables, not from a list.
        for (UChar32 c = 0; c < 0x20000; ++c) {
            if (!u_hasBinaryProperty(c, UCHAR_CASED) || u_toupper(c) == c) continue;
            const icu::UnicodeString prototype = skeleton(icu::UnicodeString(c));
            if (prototype.countChar32() != 1) continue;
            const UChar32 p = prototype.char32At(0);
            if (p < 0x80 || !u_isalpha(p) || u_toupper(p) != p || u_tolower(p) != p) continue;
            icu::UnicodeString capital = skeleton(icu::UnicodeString(u_toupper(c)));
            capital.foldCase();
            if (capital.length() != 1 || capital[0] < u'a' || capital[0] > u'z') continue;
            if (!m_caseless.contains(p)) m_caseless.insert(p, capital[0]);
        }
    }
    ~Skeletons() { uspoof_close(m_checker); }
    Skeletons(const Skeletons &) = delete;
    Skeletons &operator=(const Skeletons &) = delete;

    bool ok() const { return m_checker && m_nfkc; }

    icu::UnicodeString skeleton(const icu::UnicodeString &text) const {
        icu::UnicodeString out;
        UErrorCode status = U_ZERO_ERROR;
        uspoof_getSkeletonUnicodeString(m_checker, 0, text, out, &status);
        return U_FAILURE(status) ? icu::UnicodeString() : out;
    }

    icu::UnicodeString compatible(const icu::UnicodeString &text) const {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString out = m_nfkc->normalize(text, status);
        return U_FAILURE(status) ? text : out;
    }

    // The skeleton with each caseless letter taken as the letter it stands for, and skeleton
    // again, since that letter may have a skeleton of its own.
    QString form(const icu::UnicodeString &text) const {
        const icu::UnicodeString first = skeleton(text);
        icu::UnicodeString taken;
        for (int32_t i = 0; i < first.length(); i = first.moveIndex32(i, 1)) {
            const UChar32 c = first.char32At(i);
            taken.append(m_caseless.value(c, c));
        }
        return fromIcu(skeleton(taken));
    }

private:
    USpoofChecker *m_checker = nullptr;
    const icu::Normalizer2 *m_nfkc = nullptr;
    QHash<UChar32, UChar32> m_caseless;
};

const Skeletons &skeletons() {
    static const Skeletons checker;
    return checker;
}

// Each printable ASCII character written in small or in capital letters, with its form: what an
// ASCII spelling of a form is made of.
struct Spelling {
    QChar character;
    QString form;
};

const QList<QList<Spelling>> &asciiAlphabets() {
    static const QList<QList<Spelling>> alphabets = [] {
        QList<QList<Spelling>> both;
        const std::function<QChar(QChar)> cases[] = {[](QChar c) { return c.toLower(); },
                                                     [](QChar c) { return c.toUpper(); }};
        for (const auto &inCase : cases) {
            QList<Spelling> alphabet;
            QSet<QChar> seen;
            for (char16_t c = 0x21; c < 0x7F; ++c) {
                const QChar written = inCase(QChar(c));
                if (seen.contains(written)) continue;
                seen.insert(written);
                const QString form = skeletons().form(icu::UnicodeString(UChar(written.unicode())));
                if (!form.isEmpty()) alphabet.append({written, form});
            }
            both.append(alphabet);
        }
        return both;
    }();
    return alphabets;
}

// Whether form can be spelt over the alphabet from each position on to its end.
QList<bool> spellableFrom(const QString &form, const QList<Spelling> &alphabet) {
    QList<bool> spellable(form.size() + 1, false);
    spellable[form.size()] = true;
    for (qsizetype at = form.size() - 1; at >= 0; --at)
        for (const Spelling &letter : alphabet)
            if (QStringView(form).mid(at).startsWith(letter.form) && spellable.at(at + letter.form.size())) {
                spellable[at] = true;
                break;
            }
    return spellable;
}

// Adds to found every spelling over the alphabet whose characters' forms make up form from at
// on, going only where the rest can be spelt, so every step leads to a spelling and a long name
// that no ASCII spells costs no search; false once more than most are found.
bool spell(const QString &form, qsizetype at, const QList<Spelling> &alphabet, const QList<bool> &spellable,
           QString &spelt, QSet<QString> &found, int most) {
    if (at == form.size()) {
        found.insert(spelt);
        return found.size() <= most;
    }
    for (const Spelling &letter : alphabet) {
        if (!QStringView(form).mid(at).startsWith(letter.form) || !spellable.at(at + letter.form.size()))
            continue;
        spelt.append(letter.character);
        const bool within = spell(form, at + letter.form.size(), alphabet, spellable, spelt, found, most);
        spelt.chop(1);
        if (!within) return false;
    }
    return true;
}

} // namespace

QString lookAlikeUsernameRefusal(const QString &username) {
    const QString name = username.trimmed();
    const auto [breach, c] = firstBreach(name);
    switch (breach) {
    case Breach::Invisible:
        return QStringLiteral("The username \"%1\" holds an invisible character (%2), so it would read as "
                              "another name. Type the username again without it; nothing was saved.")
            .arg(name, codePoint(c));
    case Breach::Blank:
        return QStringLiteral("The username \"%1\" holds a blank inside (%2). A username is one word: type "
                              "it without the blank; nothing was saved.")
            .arg(name, codePoint(c));
    case Breach::OtherScript:
        return QStringLiteral(
                   "The username \"%1\" holds the letter \"%2\" (%3), which is not a letter of the "
                   "Latin alphabet like the others, so the name would look like another. Type "
                   "the username again in Latin letters; nothing was saved.")
            .arg(name, shownCharacter(c), codePoint(c));
    case Breach::None:
        break;
    }
    return QString();
}

QString loginFromName(const QString &fullName) {
    const QList<uint> characters = fullName.toUcs4();
    qsizetype end = characters.size();
    while (end > 0 && blank(characters.at(end - 1)))
        --end;
    qsizetype start = end;
    while (start > 0 && !blank(characters.at(start - 1)))
        --start;
    bool latin = false;
    for (qsizetype i = start; i < end; ++i)
        latin = latin || latinLetter(characters.at(i));
    QString login;
    for (qsizetype i = start; i < end; ++i) {
        const char32_t c = characters.at(i);
        if (invisible(c) || (latin && modifierLetter(c))) continue;
        login.append(shownCharacter(c));
    }
    return login.toLower();
}

QString nameLoginRefusal(const QString &fullName, const QString &login) {
    const auto [breach, c] = firstBreach(login);
    if (breach == Breach::None) return QString();
    return QStringLiteral("The name \"%1\" holds the letter \"%2\" (%3), which is not a letter of the Latin "
                          "alphabet like the others, so the login \"%4\" made from it would look like "
                          "another. Type a portal username in Latin letters for the member; nothing was "
                          "saved.")
        .arg(fullName.trimmed(), shownCharacter(c), codePoint(c), login);
}

std::optional<QStringList> lookAlikeForms(const QString &username) {
    const Skeletons &checker = skeletons();
    if (!checker.ok()) return std::nullopt;
    const icu::UnicodeString compatible = checker.compatible(toIcu(username.trimmed()));
    icu::UnicodeString small = compatible;
    small.toLower(icu::Locale::getRoot());
    icu::UnicodeString capital = compatible;
    capital.toUpper(icu::Locale::getRoot());
    QStringList forms{checker.form(small)};
    const QString capitalForm = checker.form(capital);
    if (capitalForm != forms.first()) forms.append(capitalForm);
    return forms;
}

std::optional<QStringList> asciiSpellingsAlike(const QString &username, int most) {
    const std::optional<QStringList> forms = lookAlikeForms(username);
    if (!forms) return std::nullopt;
    QSet<QString> found;
    for (const QString &form : *forms) {
        if (form.isEmpty()) continue;
        for (const QList<Spelling> &alphabet : asciiAlphabets()) {
            const QList<bool> spellable = spellableFrom(form, alphabet);
            QString spelt;
            if (spellable.first() && !spell(form, 0, alphabet, spellable, spelt, found, most))
                return std::nullopt;
        }
    }
    QStringList spellings(found.cbegin(), found.cend());
    spellings.sort();
    return spellings;
}

QString lookAlikeLoginText(const QString &username, const QString &existing) {
    return QStringLiteral("The username \"%1\" looks like the login \"%2\", which is already in use, so "
                          "one could be taken for the other. Type another username; nothing was saved.")
        .arg(username.trimmed(), existing);
}

QString nameLookAlikeLoginText(const QString &fullName, const QString &login, const QString &existing) {
    return QStringLiteral("The login \"%1\" made from the name \"%2\" looks like the login \"%3\", which is "
                          "already in use, so one could be taken for the other. Type a portal username for "
                          "the member; nothing was saved.")
        .arg(login, fullName.trimmed(), existing);
}

} // namespace quellora
