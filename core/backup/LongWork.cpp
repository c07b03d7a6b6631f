#include "core/backup/LongWork.h"

#include <QMutexLocker>

namespace quellora {

namespace {

std::atomic<int> g_replacements{0};

} // namespace

FileReplacement::FileReplacement() {
    ++g_replacements;
}

FileReplacement::~FileReplacement() {
    --g_replacements;
}

bool FileReplacement::underway() {
    return g_replacements.load() > 0;
}

void WorkProgress::reach(int percent, const QString &step) {
    {
        const QMutexLocker lock(&m_mutex);
        m_step = step;
    }
    m_percent.store(percent);
}

QString WorkProgress::step() const {
    const QMutexLocker lock(&m_mutex);
    return m_step;
}

void LongWork::run(const std::function<void()> &part) const {
    if (runner && progress)
        runner(part, *progress);
    else
        part();
}

void LongWork::reach(int percent, const QString &step) const {
    if (progress) progress->reach(percent, step);
}

} // namespace quellora
