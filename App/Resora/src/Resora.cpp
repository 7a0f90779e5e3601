#include <Resora/Resora.h>

#include <Application/LookAndFeel/ILookAndFeelManager.h>

#include <QCoreApplication>

namespace Zarvel::PDF {

Resora::Resora(const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeel)
    : lookAndFeel_(lookAndFeel) {}

Resora::Resora(const Resora& other) = default;

Resora::~Resora() = default;

QString Resora::GetResourcePath(const QString& name) const {
    // A single arg() inserts the name literally, place markers inside it included.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources/%1").arg(name);
}

}  // namespace Zarvel::PDF
