#pragma once

#include <QByteArrayList>
#include <QStringList>

#include <vector>

namespace corvane {

// The argument vector of a program start for exec and posix_spawn: the
// program's path first, then the arguments, null-terminated. Owns the bytes
// the pointers point into, so it must outlive the call it is handed to.
class TArgumentVektor {
public:
    TArgumentVektor(const QString &programm, const QStringList &argumente);

    TArgumentVektor(const TArgumentVektor &) = delete;
    TArgumentVektor &operator=(const TArgumentVektor &) = delete;

    char *const *Zeiger() const { return FZeiger.data(); }
    const char *Programm() const { return FZeiger.front(); }

private:
    QByteArrayList FTeile;
    std::vector<char *> FZeiger;
};

} // namespace corvane
