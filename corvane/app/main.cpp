#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern GmbH&Co.KG"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    return 0;
}
