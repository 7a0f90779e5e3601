#pragma once

#include <QString>

#include <memory>

namespace Zarvel::App {
class ILookAndFeelManager;
}

namespace Zarvel::PDF {

// Paths of the files in the "resources" folder beside the program.
class Resora {
public:
    explicit Resora(const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeel);
    Resora(const Resora& other);
    ~Resora();

    // The program's folder, "/resources/" and the name as given; the file need not exist.
    QString GetResourcePath(const QString& name) const;

private:
    std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel_;
};

}  // namespace Zarvel::PDF
