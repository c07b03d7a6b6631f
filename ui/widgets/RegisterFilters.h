#pragma once

class QWidget;

namespace quellora {

// The filters of a register (a search box, a choice of grade, term, status or learner) are the
// signed-in user's: a user who signs in after another finds every filter as the page started,
// never narrowed to the learner or grade the other one chose.
//
// Marks a search box (QLineEdit) or a choice (QComboBox) as a filter, remembering the text and
// choice it holds now as where it starts.
void markRegisterFilter(QWidget *filter);
// Puts every marked filter under within (and within itself) back where it started, quietly, and
// every register's pager back to its first page: the page reads again under the new user as it
// comes on screen. A choice whose starting entry is no longer listed takes its first entry, as a
// refilled list does.
void resetRegisterFilters(QWidget *within);

} // namespace quellora
