#pragma once

#include <QApplication>
#include <QFile>
#include <QTranslator>

namespace Zarvel::Test {

// Answers every lookup in the given contexts with "<" + source + ">", so a test sees which
// texts went through translation; installed for its scope.
class MarkingTranslator : public QTranslator {
public:
    explicit MarkingTranslator(QStringList contexts) : contexts_(std::move(contexts)) {
        QCoreApplication::installTranslator(this);
    }
    ~MarkingTranslator() override { QCoreApplication::removeTranslator(this); }

    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        if (!contexts_.contains(QString::fromLatin1(context)))
            return {};
        return "<" + QString::fromUtf8(source) + ">";
    }
    bool isEmpty() const override { return false; }

private:
    QStringList contexts_;
};

// The product's style sheet on the application for a scope, so widgets get their real sizes.
class ProductStyle {
public:
    ProductStyle() {
        QFile file(":/productStyle.qss");
        file.open(QIODevice::ReadOnly);
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    }
    ~ProductStyle() { qApp->setStyleSheet(QString()); }
};

}  // namespace Zarvel::Test
