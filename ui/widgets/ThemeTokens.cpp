#include "ui/widgets/ThemeTokens.h"

#include "ui/widgets/StyleKit.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace quellora {

const QList<ThemeToken> &themeTokens() {
    static const QList<ThemeToken> table = {
        // The window, its text and what is selected in it.
        {"window", "#ffffff", "#0b0f19"},
        {"ink", "#0f172a", "#f8fafc"},
        {"ink-soft", "#475569", "#94a3b8"},
        {"selection", "#2563eb", "#0369a1"},
        {"on-accent", "#ffffff", "#ffffff"},
        // The sidebar, the header bar and their cards.
        {"sidebar", "#ffffff", "#070a12"},
        {"chrome-edge", "#eaecf0", "#1e293b"},
        {"brand-card", "#ffffff", "#0e1422"},
        {"card-edge", "#e2e8f0", "#1e293b"},
        {"header-bar", "#ffffff", "#0e1422"},
        {"section-ink", "#64748b", "#94a3b8"},
        {"logo-tile", "#f1f5f9", "#f1f5f9"},
        {"brand-role", "#2563eb", "#60a5fa"},
        {"avatar", "#2563eb", "#2563eb"},
        // The side menu: groups, their badges and the entries that fold out of them.
        {"nav-ink", "#1e293b", "#94a3b8"},
        {"nav-title", "#1e293b", "#cbd5e1"},
        {"nav-icon", "#64748b", "#94a3b8"},
        {"nav-chevron", "#94a3b8", "#64748b"},
        {"nav-hover", "#f1f5f9", "#1e293b"},
        {"nav-hover-ink", "#0f172a", "#ffffff"},
        {"nav-active", "#2563eb", "#2563eb"},
        {"nav-active-deep", "#1d4ed8", "#1d4ed8"},
        {"nav-active-edge", "#3b82f6", "#3b82f6"},
        {"badge", "#f1f5f9", "#1e293b"},
        {"badge-ink", "#475569", "#94a3b8"},
        {"badge-edge", "#e2e8f0", "#334155"},
        {"subnav-ink", "#475569", "#94a3b8"},
        {"subnav-bullet", "#64748b", "#94a3b8"},
        {"subnav-active", "#eff6ff", "#1e293b"},
        {"subnav-active-ink", "#1d4ed8", "#38bdf8"},
        {"subnav-marker", "#2563eb", "#38bdf8"},
        // Small square buttons of the chrome; the theme button alone follows the theme.
        {"tool-button", "#f8fafc", "#f8fafc"},
        {"tool-button-edge", "#cbd5e1", "#cbd5e1"},
        {"tool-button-ink", "#475569", "#475569"},
        {"tool-button-strong-ink", "#334155", "#334155"},
        {"tool-button-accent", "#2563eb", "#2563eb"},
        {"tool-button-hover", "#eff6ff", "#eff6ff"},
        {"tool-button-hover-ink", "#1d4ed8", "#1d4ed8"},
        {"theme-button", "#f8fafc", "#1e293b"},
        {"theme-button-edge", "#cbd5e1", "#334155"},
        {"theme-button-ink", "#475569", "#f59e0b"},
        // Chips of the header bar.
        {"chip", "#ffffff", "#1e293b"},
        {"chip-ink", "#334155", "#e2e8f0"},
        {"chip-edge", "#cbd5e1", "#334155"},
        {"ok-chip", "#f0fdf4", "#064e3b"},
        {"ok-chip-ink", "#166534", "#34d399"},
        {"ok-chip-edge", "#bbf7d0", "#059669"},
        {"info-chip", "#eff6ff", "#1e3a8a"},
        {"info-chip-ink", "#1d4ed8", "#93c5fd"},
        {"info-chip-edge", "#bfdbfe", "#2563eb"},
        {"warning-chip", "#fef3c7", "#fef3c7"},
        {"warning-chip-ink", "#92400e", "#92400e"},
        {"warning-chip-edge", "#f59e0b", "#f59e0b"},
        // The edge of a colour swatch, seen against white and black colours alike.
        {"swatch-edge", "#64748b", "#94a3b8"},
        {"danger-chip", "#fee2e2", "#fee2e2"},
        {"danger-chip-ink", "#991b1b", "#991b1b"},
        {"danger-chip-edge", "#fecaca", "#fecaca"},
        // The activity log: a dark monospace list in either theme.
        {"activity-list", "#0f172a", "#0f172a"},
        {"activity-list-ink", "#38bdf8", "#38bdf8"},
        {"activity-list-edge", "#1e293b", "#1e293b"},
        {"activity-list-hover-ink", "#ffffff", "#ffffff"},
        // Cards of the pages.
        {"content-card", "#ffffff", "#111827"},
        {"content-card-edge", "#e2e8f0", "#1f2937"},
        {"banner", "#eff6ff", "#0f1f38"},
        {"banner-edge", "#bfdbfe", "#1e3a8a"},
        {"banner-marker", "#2563eb", "#38bdf8"},
        // The hardware page: its device summary, the portal's address plate, and what a punch's
        // attendance action did (corrected, marked present, marked late).
        {"banner-ink", "#1e3a8a", "#bfdbfe"},
        {"address-plate", "#f1f5f9", "#1e293b"},
        {"punch-corrected", "#dcfce7", "#14532d"},
        {"punch-corrected-ink", "#166534", "#bbf7d0"},
        {"punch-present", "#dbeafe", "#1e3a8a"},
        {"punch-present-ink", "#1e40af", "#bfdbfe"},
        {"punch-late", "#fef3c7", "#78350f"},
        {"punch-late-ink", "#92400e", "#fde68a"},
        {"muted", "#64748b", "#94a3b8"},
        {"faint", "#64748b", "#94a3b8"},
        // Buttons.
        {"button", "#2563eb", "#0369a1"},
        {"button-hover", "#1d4ed8", "#075985"},
        {"button-pressed", "#1e40af", "#0c4a6e"},
        {"button-disabled", "#f1f5f9", "#111827"},
        {"secondary", "#ffffff", "#1e293b"},
        {"secondary-ink", "#1e293b", "#e2e8f0"},
        {"secondary-edge", "#cbd5e1", "#334155"},
        {"secondary-hover", "#f8fafc", "#334155"},
        {"secondary-hover-edge", "#94a3b8", "#475569"},
        {"secondary-hover-ink", "#0f172a", "#ffffff"},
        {"success", "#047857", "#047857"},
        {"success-deep", "#065f46", "#065f46"},
        {"gold", "#b45309", "#b45309"},
        {"gold-deep", "#92400e", "#92400e"},
        {"danger", "#dc2626", "#dc2626"},
        {"danger-deep", "#b91c1c", "#b91c1c"},
        // Fields, lists that drop down, spin buttons and check boxes.
        {"field", "#ffffff", "#1e293b"},
        {"field-edge", "#cbd5e1", "#334155"},
        {"field-hover-edge", "#94a3b8", "#475569"},
        {"field-focus", "#ffffff", "#0f172a"},
        {"focus", "#2563eb", "#38bdf8"},
        {"field-disabled", "#f1f5f9", "#0f172a"},
        {"disabled-ink", "#94a3b8", "#64748b"},
        {"disabled-edge", "#e2e8f0", "#1e293b"},
        {"arrow", "#64748b", "#94a3b8"},
        {"popup", "#ffffff", "#1e293b"},
        {"popup-edge", "#e2e8f0", "#334155"},
        {"popup-hover", "#f1f5f9", "#334155"},
        {"popup-hover-ink", "#0f172a", "#ffffff"},
        {"popup-selection", "#eff6ff", "#0369a1"},
        {"popup-selection-ink", "#1d4ed8", "#ffffff"},
        {"spin-button", "#f8fafc", "#0f172a"},
        {"spin-button-edge", "#e2e8f0", "#334155"},
        {"spin-button-hover", "#e2e8f0", "#334155"},
        {"check-ink", "#334155", "#e2e8f0"},
        {"scroll-track", "#f1f5f9", "#0f172a"},
        {"scroll-handle", "#cbd5e1", "#334155"},
        {"scroll-handle-hover", "#94a3b8", "#475569"},
        // Tables, their headers, tabs and the status line.
        {"table", "#ffffff", "#111827"},
        {"table-alt", "#f8fafc", "#1e293b"},
        {"table-edge", "#e2e8f0", "#1f2937"},
        {"gridline", "#f1f5f9", "#1f2937"},
        {"table-head", "#f8fafc", "#050811"},
        {"table-head-ink", "#475569", "#38bdf8"},
        {"table-head-edge", "#e2e8f0", "#1f2937"},
        {"table-head-divider", "#f1f5f9", "#1f2937"},
        {"tab-pane", "#ffffff", "#111827"},
        {"tab-pane-edge", "#cbd5e1", "#334155"},
        {"tab", "#f1f5f9", "#1e293b"},
        {"tab-ink", "#475569", "#94a3b8"},
        {"tab-active", "#2563eb", "#0369a1"},
        {"status", "#ffffff", "#050811"},
        {"status-ink", "#64748b", "#94a3b8"},
        {"status-label-ink", "#64748b", "#e2e8f0"},
        // Dialogs: their header and footer bars, form cards and captions.
        {"modal-bar", "#ffffff", "#ffffff"},
        {"modal-footer", "#f8fafc", "#f8fafc"},
        {"modal-edge", "#e2e8f0", "#e2e8f0"},
        {"modal-badge", "#eff6ff", "#eff6ff"},
        {"modal-badge-edge", "#bfdbfe", "#bfdbfe"},
        {"modal-badge-ink", "#2563eb", "#2563eb"},
        {"modal-title", "#0f172a", "#0f172a"},
        {"modal-subtitle", "#64748b", "#64748b"},
        {"modal-cancel", "#ffffff", "#ffffff"},
        {"modal-cancel-ink", "#374151", "#374151"},
        {"modal-cancel-edge", "#d1d5db", "#d1d5db"},
        {"modal-cancel-hover", "#f3f4f6", "#f3f4f6"},
        {"modal-cancel-hover-ink", "#111827", "#111827"},
        {"modal-cancel-hover-edge", "#9ca3af", "#9ca3af"},
        {"modal-cancel-pressed", "#e5e7eb", "#e5e7eb"},
        {"modal-primary", "#2563eb", "#2563eb"},
        {"modal-primary-deep", "#1d4ed8", "#1d4ed8"},
        {"modal-primary-pressed", "#1e40af", "#1e40af"},
        {"form-card", "#ffffff", "#ffffff"},
        {"form-card-edge", "#e2e8f0", "#e2e8f0"},
        {"form-card-title", "#1e293b", "#1e293b"},
        {"form-card-rule", "#f1f5f9", "#f1f5f9"},
        {"caption", "#475569", "#475569"},
        {"required", "#ef4444", "#ef4444"},
        // Forms that stay white in either theme (sign-in, registration, the portal), so that
        // their dark inks can be read.
        {"paper", "#ffffff", "#ffffff"},
        {"paper-soft", "#f8fafc", "#f8fafc"},
        {"paper-ink", "#0f172a", "#0f172a"},
        {"paper-ink-soft", "#475569", "#475569"},
        {"paper-muted", "#64748b", "#64748b"},
        {"paper-faint", "#64748b", "#64748b"},
        {"paper-accent", "#0369a1", "#0369a1"},
        {"paper-error", "#dc2626", "#dc2626"},
        {"note", "#eff6ff", "#eff6ff"},
        {"note-ink", "#1e40af", "#1e40af"},
        {"note-deep-ink", "#1e3a8a", "#1e3a8a"},
        {"note-edge", "#bfdbfe", "#bfdbfe"},
        {"welcome", "#f0fdf4", "#f0fdf4"},
        {"welcome-edge", "#86efac", "#86efac"},
        {"welcome-ink", "#166534", "#166534"},
        {"welcome-text", "#15803d", "#15803d"},
        {"brand-from", "#0f172a", "#0f172a"},
        {"brand-via", "#1e3a8a", "#1e3a8a"},
        {"brand-to", "#0f766e", "#0f766e"},
        {"brand-feature", "#bae6fd", "#bae6fd"},
        {"brand-version", "#e2e8f0", "#e2e8f0"},
        // Pages: titles and quiet lines.
        {"page-title", "#0f172a", "#f8fafc"},
        {"page-note", "#64748b", "#94a3b8"},
        {"page-strong", "#0f172a", "#f8fafc"},
        {"primary-action", "#2563eb", "#2563eb"},
        {"primary-action-hover", "#1d4ed8", "#1d4ed8"},
        {"result-box", "#f8fafc", "#f8fafc"},
        {"result-box-edge", "#cbd5e1", "#cbd5e1"},
        {"result-box-ink", "#0f172a", "#0f172a"},
        // The figures of the class broadsheet, one tone a figure, dark in the dark theme as the
        // dialog around them.
        {"kpi-neutral", "#f8fafc", "#1e293b"},
        {"kpi-neutral-edge", "#cbd5e1", "#334155"},
        {"kpi-neutral-ink", "#0f172a", "#f8fafc"},
        {"kpi-blue", "#eff6ff", "#172554"},
        {"kpi-blue-edge", "#bfdbfe", "#1e40af"},
        {"kpi-blue-ink", "#1d4ed8", "#bfdbfe"},
        {"kpi-green", "#ecfdf5", "#052e16"},
        {"kpi-green-edge", "#a7f3d0", "#166534"},
        {"kpi-green-ink", "#047857", "#bbf7d0"},
        {"kpi-violet", "#fdf4ff", "#2e1065"},
        {"kpi-violet-edge", "#f5d0fe", "#86198f"},
        {"kpi-violet-ink", "#86198f", "#f5d0fe"},
        // The academic diagnostics' badge of learners with registration numbers: light in either
        // theme.
        {"registration-badge", "#ecfdf5", "#ecfdf5"},
        {"registration-badge-edge", "#a7f3d0", "#a7f3d0"},
        // The exam analyzer's headline cards: each card's accent edge, one tone a figure.
        {"exam-card", "#ffffff", "#1e293b"},
        {"exam-card-edge", "#cbd5e1", "#334155"},
        {"exam-card-title", "#64748b", "#94a3b8"},
        {"exam-card-value", "#0f172a", "#f8fafc"},
        {"exam-accent-green", "#059669", "#059669"},
        {"exam-accent-sky", "#0284c7", "#0284c7"},
        {"exam-accent-teal", "#0d9488", "#0d9488"},
        {"exam-accent-amber", "#d97706", "#d97706"},
        {"exam-accent-violet", "#7c3aed", "#7c3aed"},
        // The question paper builder's line naming the AI source, and the key tab's status.
        {"exam-ai-line", "#eff6ff", "#172554"},
        {"exam-ai-line-ink", "#1e3a8a", "#bfdbfe"},
        {"exam-ai-line-edge", "#93c5fd", "#1e40af"},
        {"exam-ai-status", "#f0fdf4", "#052e16"},
        {"exam-ai-status-ink", "#166534", "#bbf7d0"},
        {"exam-ai-status-edge", "#86efac", "#166534"},
        {"scope-badge", "#eff6ff", "#eff6ff"},
        {"scope-badge-ink", "#1d4ed8", "#1d4ed8"},
        {"scope-badge-edge", "#bfdbfe", "#bfdbfe"},
        // The report studio: its badges stay light on either ground, as the scope badge does; the
        // desk around the document and the editor's ground follow the theme.
        {"studio-ready", "#dcfce7", "#dcfce7"},
        {"studio-ready-ink", "#166534", "#166534"},
        {"studio-engine", "#dbeafe", "#dbeafe"},
        {"studio-engine-ink", "#1e40af", "#1e40af"},
        {"studio-desk", "#cbd5e1", "#334155"},
        {"studio-editor", "#f8fafc", "#0b0f19"},
        {"studio-note-ink", "#047857", "#34d399"},
        // The finance page: the ledger's type inks (a payment green, a charge blue, each the
        // nearest shade of its hue that reads on both row grounds), the receipt printer's banner
        // (dark in the dark theme, as the summary boxes beside it) and the mobile-money button,
        // darkened until white reads on it.
        {"ledger-payment", "#04845c", "#05a372"},
        {"ledger-charge", "#0279b7", "#0296e2"},
        {"printer-ready", "#ecfdf5", "#052e16"},
        {"printer-ready-ink", "#065f46", "#bbf7d0"},
        {"printer-ready-edge", "#a7f3d0", "#166534"},
        {"printer-missing", "#fefce8", "#422006"},
        {"printer-missing-ink", "#854d0e", "#fef08a"},
        {"printer-missing-edge", "#fde68a", "#a16207"},
        {"mpesa-action", "#05875f", "#05875f"},
        {"mpesa-action-hover", "#047857", "#047857"},
        // The store: a row at or below its reorder level, a movement's kind (goods received
        // green, issues and write-offs amber; lightened in the dark until they read on its rows).
        {"stock-low", "#fef2f2", "#7f1d1d"},
        {"stock-low-ink", "#b91c1c", "#fecaca"},
        {"stock-in", "#047857", "#06ac7d"},
        {"stock-out", "#b45309", "#f3720f"},
        // A voucher's status: cancelled red, any other green, each the nearest shade of its hue that
        // reads on both row grounds.
        {"voucher-cancelled", "#b91c1c", "#e86565"},
        {"voucher-approved", "#047857", "#05a376"},
        // The dashboard: its ground, the figure cards (each slot's soft badge, its accent border on
        // hover, and the accent as text: the nearest shade of its hue that reads on the card, its
        // hover and its badge) and a scheduled lesson's status.
        {"dashboard-ground", "#f1f5f9", "#0b0f19"},
        {"dashboard-subtitle", "#606f85", "#94a3b8"},
        {"tile-hover", "#f8fafc", "#1a2333"},
        {"tile-blue-soft", "#eff6ff", "#1e293b"},
        {"tile-blue-edge", "#2563eb", "#2563eb"},
        {"tile-blue-ink", "#2563eb", "#628ef1"},
        {"tile-violet-soft", "#f5f3ff", "#1e293b"},
        {"tile-violet-edge", "#7c3aed", "#7c3aed"},
        {"tile-violet-ink", "#7c3aed", "#a679f3"},
        {"tile-green-soft", "#ecfdf5", "#1e293b"},
        {"tile-green-edge", "#059669", "#059669"},
        {"tile-green-ink", "#048059", "#05a573"},
        {"tile-amber-soft", "#fffbeb", "#1e293b"},
        {"tile-amber-edge", "#d97706", "#d97706"},
        {"tile-amber-ink", "#aa5d05", "#db7806"},
        {"tile-sky-soft", "#f0f9ff", "#1e293b"},
        {"tile-sky-edge", "#0284c7", "#0284c7"},
        {"tile-sky-ink", "#0275b0", "#0298e5"},
        {"tile-indigo-soft", "#eef2ff", "#1e293b"},
        {"tile-indigo-edge", "#4f46e5", "#4f46e5"},
        {"tile-indigo-ink", "#4f46e5", "#8b85ee"},
        {"lesson-scheduled", "#2563eb", "#60a5fa"},
        // The staff attendance page: its figures (light values darkened, where they would not read
        // on the white card, to the nearest shade of their hue that does), captions, the duty
        // roster's amber, a sign-in not made yet and the table's header band.
        {"faculty-value-green", "#0c875e", "#10b981"},
        {"faculty-value-sky", "#067eb3", "#38bdf8"},
        {"faculty-value-violet", "#a044f6", "#a856f7"},
        {"faculty-caption-sky", "#027dbc", "#7dd3fc"},
        {"faculty-caption-violet", "#7c3aed", "#c084fc"},
        {"faculty-duty", "#a56a07", "#f59e0b"},
        {"faculty-unsigned", "#64748b", "#77879d"},
        {"faculty-head", "#f8fafc", "#070a12"},
        // The academic summary page: its card titles and the girls' figure.
        {"summary-card-title", "#1e293b", "#cbd5e1"},
        {"summary-girls", "#e11d48", "#e74166"},
        // The palettes.
        {"palette-window", "#f8fafc", "#0b0f19"},
        {"palette-base", "#ffffff", "#111827"},
        {"palette-alternate-base", "#f8fafc", "#161f30"},
        {"palette-tooltip", "#ffffff", "#1e293b"},
        {"palette-button", "#ffffff", "#1e293b"},
        {"palette-button-ink", "#1e293b", "#f8fafc"},
        {"palette-bright-ink", "#ff0000", "#ff0000"},
        {"palette-link", "#2563eb", "#38bdf8"},
        {"palette-disabled-ink", "#94a3b8", "#64748b"},
        // What the tables of records paint.
        {"owing", "#dc2626", "#f87171"},
        {"settled", "#047857", "#34d399"},
        {"locked", "#b91c1c", "#fca5a5"},
        {"cleared", "#15803d", "#4ade80"},
        {"score-high", "#ecfdf5", "#064e3b"},
        {"score-high-ink", "#047857", "#a7f3d0"},
        {"score-good", "#eff6ff", "#1e3a8a"},
        {"score-good-ink", "#1d4ed8", "#bfdbfe"},
        {"score-fair", "#fffbeb", "#78350f"},
        {"score-fair-ink", "#b45309", "#fde68a"},
        {"score-low", "#fef2f2", "#7f1d1d"},
        {"score-low-ink", "#b91c1c", "#fecaca"},
        // A gate pass's status cell: issued, checked back in, anything else.
        {"pass-active", "#fffbeb", "#78350f"},
        {"pass-active-ink", "#b45309", "#fde68a"},
        {"pass-returned", "#ecfdf5", "#064e3b"},
        {"pass-returned-ink", "#047857", "#a7f3d0"},
        {"pass-other", "#fef2f2", "#7f1d1d"},
        {"pass-other-ink", "#b91c1c", "#fecaca"},
        // A mobile-money statement line's match status: matched, already recorded, anything else;
        // light in either theme, as the line's own card.
        {"statement-matched", "#ecfdf5", "#ecfdf5"},
        {"statement-matched-ink", "#047857", "#047857"},
        {"statement-recorded", "#eff6ff", "#eff6ff"},
        {"statement-recorded-ink", "#1d4ed8", "#1d4ed8"},
        {"statement-unmatched", "#fef2f2", "#fef2f2"},
        {"statement-unmatched-ink", "#b91c1c", "#b91c1c"},
        // The week grid of the timetable: a lesson card in the tone of its subject (ground,
        // edge, the marker down its left side, title ink), its badges, free periods and breaks.
        {"lesson-maths", "#eff6ff", "#172554"},
        {"lesson-maths-edge", "#bfdbfe", "#1e40af"},
        {"lesson-maths-accent", "#2563eb", "#3b82f6"},
        {"lesson-maths-ink", "#1e3a8a", "#bfdbfe"},
        {"lesson-science", "#f0fdf4", "#052e16"},
        {"lesson-science-edge", "#bbf7d0", "#166534"},
        {"lesson-science-accent", "#059669", "#10b981"},
        {"lesson-science-ink", "#14532d", "#bbf7d0"},
        {"lesson-language", "#fffbeb", "#451a03"},
        {"lesson-language-edge", "#fde68a", "#92400e"},
        {"lesson-language-accent", "#d97706", "#f59e0b"},
        {"lesson-language-ink", "#78350f", "#fde68a"},
        {"lesson-humanities", "#faf5ff", "#3b0764"},
        {"lesson-humanities-edge", "#e9d5ff", "#6b21a8"},
        {"lesson-humanities-accent", "#7c3aed", "#a78bfa"},
        {"lesson-humanities-ink", "#581c87", "#e9d5ff"},
        {"lesson-technical", "#ecfeff", "#083344"},
        {"lesson-technical-edge", "#a5f3fc", "#155e75"},
        {"lesson-technical-accent", "#0891b2", "#22d3ee"},
        {"lesson-technical-ink", "#164e63", "#a5f3fc"},
        {"lesson-arts", "#fdf2f8", "#500724"},
        {"lesson-arts-edge", "#fbcfe8", "#9d174d"},
        {"lesson-arts-accent", "#db2777", "#f472b6"},
        {"lesson-arts-ink", "#831843", "#fbcfe8"},
        {"lesson-hover", "#ffffff", "#1e293b"},
        {"lesson-second-ink", "#475569", "#cbd5e1"},
        {"lesson-room", "#ffffff", "#0f172a"},
        {"lesson-room-ink", "#334155", "#e2e8f0"},
        {"lesson-live", "#fee2e2", "#450a0a"},
        {"lesson-live-ink", "#b91c1c", "#fca5a5"},
        {"lesson-live-edge", "#fca5a5", "#991b1b"},
        {"free-period", "#fafbfc", "#0f172a"},
        // The relief button's sky blue, its lighter end darkened until white reads on it.
        {"relief-action", "#027bba", "#027bba"},
        {"relief-action-deep", "#0369a1", "#0369a1"},
        {"free-period-edge", "#cbd5e1", "#334155"},
        {"free-period-hover", "#f1f5f9", "#1e293b"},
        {"free-period-hover-edge", "#94a3b8", "#64748b"},
        // The slate of the free period's edge reads too faintly as text; this is its nearest
        // shade that reads.
        {"free-period-ink", "#617592", "#94a3b8"},
        {"tea-break", "#fffbeb", "#451a03"},
        {"tea-break-edge", "#fcd34d", "#b45309"},
        {"tea-break-ink", "#b45309", "#fbbf24"},
        {"tea-break-note", "#92400e", "#fde68a"},
        {"lunch-break", "#f0fdf4", "#052e16"},
        {"lunch-break-edge", "#86efac", "#15803d"},
        {"lunch-break-ink", "#15803d", "#4ade80"},
        {"lunch-break-note", "#166534", "#bbf7d0"},
        {"broadsheet-total", "#f1f5f9", "#1e293b"},
        {"broadsheet-total-ink", "#0f172a", "#f1f5f9"},
        {"broadsheet-mean", "#dbeafe", "#1e3a8a"},
        {"broadsheet-mean-ink", "#1e40af", "#dbeafe"},
        // The desk registers (library, boarding and welfare): what a cell's colour says of its
        // record, and the summary panel of each welfare tab in its own tone.
        {"record-alert", "#dc2626", "#f87171"},
        {"record-ok", "#047857", "#34d399"},
        {"record-pending", "#b45309", "#fbbf24"},
        {"record-credit", "#166534", "#4ade80"},
        {"record-debit", "#b91c1c", "#fca5a5"},
        {"record-quiet", "#64748b", "#94a3b8"},
        {"summary-blue", "#eff6ff", "#172554"},
        {"summary-blue-ink", "#1e3a8a", "#bfdbfe"},
        {"summary-blue-edge", "#bfdbfe", "#1e40af"},
        {"summary-teal", "#ecfdf5", "#022c22"},
        {"summary-teal-ink", "#065f46", "#a7f3d0"},
        {"summary-teal-edge", "#a7f3d0", "#047857"},
        {"summary-red", "#fef2f2", "#450a0a"},
        {"summary-red-ink", "#991b1b", "#fecaca"},
        {"summary-red-edge", "#fecaca", "#991b1b"},
        {"summary-amber", "#fffbeb", "#451a03"},
        {"summary-amber-ink", "#92400e", "#fde68a"},
        {"summary-amber-edge", "#fde68a", "#92400e"},
        // The companion portal's dialog: its address and the staff access code's box.
        {"portal-address", "#0369a1", "#38bdf8"},
        {"portal-code", "#f0fdf4", "#052e16"},
        {"portal-code-edge", "#86efac", "#166534"},
        {"portal-code-ink", "#166534", "#bbf7d0"},
        {"summary-green", "#f0fdf4", "#052e16"},
        {"summary-green-ink", "#166534", "#bbf7d0"},
        {"summary-green-edge", "#bbf7d0", "#166534"},
        {"summary-yellow", "#fefce8", "#422006"},
        {"summary-yellow-ink", "#854d0e", "#fef08a"},
        {"summary-yellow-edge", "#fde047", "#a16207"},
        // The backup and period page: its panels, dark in the dark theme as the cards they sit
        // on (the chosen backup's summary, neutral until a file is read), and the sandbox banner
        // on the page itself.
        {"backup-ready", "#f0fdf4", "#052e16"},
        {"backup-ready-ink", "#166534", "#bbf7d0"},
        {"backup-ready-edge", "#bbf7d0", "#166534"},
        {"backup-refused", "#fef2f2", "#450a0a"},
        {"backup-refused-ink", "#991b1b", "#fecaca"},
        {"backup-refused-edge", "#fecaca", "#991b1b"},
        {"backup-neutral", "#f8fafc", "#1e293b"},
        {"backup-neutral-ink", "#475569", "#cbd5e1"},
        {"backup-neutral-edge", "#cbd5e1", "#334155"},
        {"backup-verified", "#eff6ff", "#172554"},
        {"backup-verified-ink", "#1e3a8a", "#bfdbfe"},
        {"backup-verified-edge", "#bfdbfe", "#1e40af"},
        {"paper-edge", "#cbd5e1", "#cbd5e1"},
        {"paper-strong", "#334155", "#334155"},
        {"sandbox-edge", "#f59e0b", "#f59e0b"},
        // The class streams register and its generator button. The given grey (#94a3b8) for a
        // stream without a class teacher and the given teal (#0d9488) under white text read below
        // 4.5 : 1 in the light theme; these are the nearest shades of the same hues that read.
        {"stream-name-ink", "#2563eb", "#60a5fa"},
        {"stream-teacher-ink", "#047857", "#34d399"},
        {"stream-unassigned-ink", "#607490", "#94a3b8"},
        {"stream-full-ink", "#b91c1c", "#fca5a5"},
        {"stream-open-ink", "#15803d", "#4ade80"},
        {"teal-action", "#0c8479", "#0c8479"},
        {"teal-action-hover", "#0f766e", "#0f766e"},
        // The subject catalogue and the staff registry. The given grey (#94a3b8) for an inactive
        // subject and the given sky blue (#0284c7) for a login read below 4.5 : 1 in the light theme;
        // these are the nearest shades of the same hues that read.
        {"subject-core-ink", "#047857", "#34d399"},
        {"subject-elective-ink", "#6d28d9", "#c4b5fd"},
        {"subject-active-ink", "#15803d", "#4ade80"},
        {"subject-inactive-ink", "#607490", "#94a3b8"},
        {"staff-homeroom-ink", "#2563eb", "#60a5fa"},
        {"staff-account-ink", "#0274b0", "#38bdf8"},
        {"indigo-action", "#4f46e5", "#4f46e5"},
        {"indigo-action-hover", "#4338ca", "#4338ca"},
        {"grey-action", "#f1f5f9", "#f1f5f9"},
        {"grey-action-ink", "#334155", "#334155"},
        {"grey-action-edge", "#cbd5e1", "#cbd5e1"},
        // A quiet line on a tab's pane, which the dark theme draws lighter than the page.
        {"tab-note", "#64748b", "#a0aec0"},
        // The payroll register's net pay and a paid slip in green, a slip not yet paid in amber. The
        // green (#047857) reads below 4.5 : 1 on the dark rows and the amber (#d97706) on the light
        // ones; these are the nearest shades of the same hues that read.
        {"payroll-paid-ink", "#047857", "#06a578"},
        {"payroll-unpaid-ink", "#ab5e05", "#d97706"},
        // The set-up wizard and the feature request dialog. The finishing button and the money
        // texts are darker than #059669, which white text and the pale card cannot be read on.
        {"wizard-ground", "#f1f5f9", "#0b0f19"},
        {"wizard-label", "#334155", "#cbd5e1"},
        {"wizard-money", "#04835c", "#34d399"},
        {"wizard-finish", "#05875f", "#05875f"},
        {"wizard-counter-ink", "#2563eb", "#93c5fd"},
        {"step-done", "#ecfdf5", "#064e3b"},
        {"step-done-ink", "#047857", "#34d399"},
        {"step-done-edge", "#a7f3d0", "#059669"},
        {"step-pending", "#f1f5f9", "#1e293b"},
        {"step-pending-ink", "#617187", "#94a3b8"},
    };
    return table;
}

namespace {

// A token by its name, with its two colours parsed once: cells of a long register are inked
// with them on every refresh.
struct IndexedToken {
    const ThemeToken *token = nullptr;
    QColor light;
    QColor dark;
};

const std::unordered_map<std::string_view, IndexedToken> &tokenIndex() {
    static const std::unordered_map<std::string_view, IndexedToken> index = [] {
        std::unordered_map<std::string_view, IndexedToken> byName;
        for (const ThemeToken &token : themeTokens())
            byName.emplace(
                std::string_view(token.name),
                IndexedToken{&token, QColor(QLatin1String(token.light)), QColor(QLatin1String(token.dark))});
        return byName;
    }();
    return index;
}

const IndexedToken &indexedToken(std::string_view name) {
    const auto &index = tokenIndex();
    const auto found = index.find(name);
    if (found == index.end()) qFatal("unknown theme token @%.*s", int(name.size()), name.data());
    return found->second;
}

const char *tokenValue(std::string_view name, bool dark) {
    const ThemeToken *token = indexedToken(name).token;
    return dark ? token->dark : token->light;
}

} // namespace

QColor themeColour(const char *token, bool dark) {
    const IndexedToken &indexed = indexedToken(token);
    return dark ? indexed.dark : indexed.light;
}

QColor themeColour(const char *token) {
    return themeColour(token, isDarkTheme());
}

namespace {

double luminance(const QColor &colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableInk(const QColor &ink, const QColor &ground, const QColor &otherGround) {
    // Small type loses some of its contrast to smoothing, hence the margin over 4.5 : 1.
    constexpr double kWanted = 5.0;
    const bool darkGround = luminance(ground) < 0.18;
    QColor adjusted = ink.toHsl();
    for (int step = 0; step < 40; ++step) {
        if (contrastRatio(adjusted, ground) >= kWanted && contrastRatio(adjusted, otherGround) >= kWanted)
            return adjusted.toRgb();
        adjusted.setHsl(adjusted.hslHue(), adjusted.hslSaturation(),
                        std::clamp(adjusted.lightness() + (darkGround ? 8 : -8), 0, 255));
    }
    return darkGround ? QColor(Qt::white) : QColor(Qt::black);
}

QString expandThemeTokens(const QString &text, bool dark) {
    static const QRegularExpression reference(QStringLiteral("@([a-z][a-z0-9-]*)"));
    QString expanded;
    expanded.reserve(text.size());
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        expanded += QStringView(text).mid(last, match.capturedStart() - last);
        const QByteArray name = match.captured(1).toLatin1();
        expanded += QLatin1String(tokenValue(std::string_view(name.constData(), size_t(name.size())), dark));
        last = match.capturedEnd();
    }
    expanded += QStringView(text).mid(last);
    return expanded;
}

} // namespace quellora
