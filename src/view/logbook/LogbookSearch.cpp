// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookSearch.h"

// Splits letters from their marks by compatibility decomposition, drops nonspacing and enclosing
// marks, then folds case: "Été" becomes "ete".
QString searchFolded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            folded += c;
    return folded.toCaseFolded();
}
