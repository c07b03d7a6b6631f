#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quellora {

// Empty, or why a username cannot be saved, naming the character: a letter of another script
// among Latin ones (a Cyrillic "а" in "kаmau"), a format or zero-width character, or a blank
// inside. Each reads as another name, or as the same name as another account, so a person would
// sign in as someone else's login or a colleague could hold one that looks like theirs.
QString lookAlikeUsernameRefusal(const QString &username);

// The login a member's name gives when no username is typed: the name's last word (words part
// at any blank, a no-break space or a tab as well as a space), in lower case, without what a
// login may not hold and a name may (a format character, an apostrophe written as a modifier
// letter, as in "Ngʼangʼa"). Empty when nothing of the name is left.
QString loginFromName(const QString &fullName);

// Empty, or why the login made from a member's name cannot be saved, speaking of the name the
// clerk typed rather than of a username they never did.
QString nameLoginRefusal(const QString &fullName, const QString &login);

// The forms a username is compared in with the others for looking alike: Unicode's confusable
// skeleton (UTS #39, ICU's spoof checker) of its compatibility form, written in small and in
// capital letters, since usernames are one whatever their case ("ΚΑΜΑ" reads as "KAMA", so as
// "kama"), with a letter that has no case of its own taken as the letter its cased look-alikes
// stand for (a small capital "ᴋ" as "k"). Two usernames look alike when they share a form.
// Nothing when the spoof checker could not be used.
std::optional<QStringList> lookAlikeForms(const QString &username);

// Every spelling in ASCII letters, digits and signs that looks like the username (shares one of
// its forms), in small or in capital letters: what an index on the names can find, where
// reading every account would grow with the school. Nothing when there are more than most (a
// name made of the few signs that stand for one another), and the caller reads them all.
std::optional<QStringList> asciiSpellingsAlike(const QString &username, int most);

// The refusal of a login that looks like another's, naming both.
QString lookAlikeLoginText(const QString &username, const QString &existing);
// The same of a login made from a member's name, speaking of the name.
QString nameLookAlikeLoginText(const QString &fullName, const QString &login, const QString &existing);

} // namespace quellora
