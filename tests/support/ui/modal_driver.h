#pragma once

// Answers the modal windows a test's actions open, as a user would, and records the message boxes.

// Qt
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

// Standard
#include <functional>

namespace support {

struct Box {
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString detail;  // the line under the text, where there is one
};

// Answers every modal window that opens while it lives, as a user would. Message boxes are recorded and
// answered with `answer` where they offer it, else with their only button; a dialog is handed to the
// action registered for its resource number, and one without an action is cancelled. The answer runs as
// a queued call, so that a window it opens in turn is answered too.
class ModalDriver : public QObject {
public:
    ModalDriver() {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Poll);
        m_timer.start(5);
    }

    void On(int id, std::function<void(QDialog*)> action) { m_actions[QString::number(id)] = std::move(action); }

    QList<Box> boxes;
    QStringList opened;  // resource numbers of the dialogs that opened, in order
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    [[nodiscard]] QStringList Texts() const {
        QStringList texts;
        for (const Box& box : boxes) texts << box.text;
        return texts;
    }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("driven").toBool()) return;
        modal->setProperty("driven", true);
        QMetaObject::invokeMethod(
            this, [this, target = QPointer<QWidget>(modal)] { if (target) Drive(target); }, Qt::QueuedConnection);
    }

    void Drive(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.append({box->text(), box->icon(), box->standardButtons(), box->informativeText()});
            QAbstractButton* button = box->button(answer);
            (button ? button : box->buttons().front())->click();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(modal);
        opened << dialog->objectName();
        const auto action = m_actions.constFind(dialog->objectName());
        if (action != m_actions.constEnd())
            (*action)(dialog);
        else
            dialog->reject();
    }

    QTimer m_timer;
    QMap<QString, std::function<void(QDialog*)>> m_actions;
};

}  // namespace support
