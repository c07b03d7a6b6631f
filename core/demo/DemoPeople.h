#pragma once

#include <QString>

namespace quellora::demo {

// The invented people of the demonstration school. The seeds of several tables name the same
// person, so each name is kept once here and the tables agree with each other.

inline constexpr int kLearnerCount = 10;
inline constexpr int kStaffCount = 6;

inline QString principalName() {
    return QStringLiteral("Dr. Jane Njeri Karanja");
}
inline QString principalAccountName() {
    return QStringLiteral("Jane Njeri Karanja (Principal)");
}
inline QString deputyName() {
    return QStringLiteral("Paul Ndegwa Maina");
}
inline QString matronName() {
    return QStringLiteral("Matron Lucy Wairimu");
}
inline QString bursarName() {
    return QStringLiteral("Joseph Mutua Musyoka");
}

// Learner n (1 to 10) of the register, in admission order.
inline QString learnerName(int n) {
    static const char16_t *const names[kLearnerCount] = {u"Amani Wanjiku Njoroge",  u"Brian Kipchumba Rotich",
                                                         u"Chebet Nasimiyu Wekesa", u"David Mwenda Kirimi",
                                                         u"Esther Atieno Owino",    u"Felix Kamau Gitau",
                                                         u"Gladys Moraa Nyaboke",   u"Hassan Abdi Omar",
                                                         u"Imani Zawadi Mutiso",    u"Joel Kibet Langat"};
    return n >= 1 && n <= kLearnerCount ? QString::fromUtf16(names[n - 1]) : QString();
}

inline QString learnerAdmissionNo(int n) {
    return QStringLiteral("ADM-2026-%1").arg(n, 3, 10, QLatin1Char('0'));
}
inline QString guardianPhone(int n) {
    return QStringLiteral("07001001%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Staff member n (1 to 6); the first five teach, the sixth is the bursar.
inline QString staffName(int n) {
    static const char16_t *const names[kStaffCount] = {u"Grace Wanjiru Mwangi",  u"Peter Otieno Ochieng",
                                                       u"Faith Akinyi Odhiambo", u"Samuel Kiprop Kiptoo",
                                                       u"Mercy Nduta Kamau",     u"Joseph Mutua Musyoka"};
    return n >= 1 && n <= kStaffCount ? QString::fromUtf16(names[n - 1]) : QString();
}

inline QString staffNumber(int n) {
    return QStringLiteral("STF-%1").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace quellora::demo
