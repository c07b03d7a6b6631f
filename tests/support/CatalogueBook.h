#pragma once

#include "core/database/DatabaseManager.h"
#include "core/library/LibraryRecords.h"

namespace quellora::test {

// The id of the catalogue's title with this ISBN; 0 when none holds it or it could not be read.
inline int catalogueBookId(const QString &isbn) {
    const Fetched<std::optional<LibraryBookRecord>> found =
        DatabaseManager::instance()->findLibraryBookByIsbn(isbn);
    return found.ok() && found.value() ? found.value()->id : 0;
}

} // namespace quellora::test
