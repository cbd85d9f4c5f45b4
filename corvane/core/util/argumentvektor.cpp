/*
 * Encodes the path with QFile::encodeName and the arguments as local 8-bit, then points into those
 * buffers and ends with null; FTeile is not changed afterwards.
 */
#include "util/argumentvektor.h"

#include <QFile>

namespace corvane {

TArgumentVektor::TArgumentVektor(const QString &programm, const QStringList &argumente)
{
    FTeile.reserve(argumente.size() + 1);
    FTeile << QFile::encodeName(programm);
    for (const QString &argument : argumente)
        FTeile << argument.toLocal8Bit();
    FZeiger.reserve(size_t(FTeile.size()) + 1);
    for (QByteArray &teil : FTeile)
        FZeiger.push_back(teil.data());
    FZeiger.push_back(nullptr);
}

} // namespace corvane
