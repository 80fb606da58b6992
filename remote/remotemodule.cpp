/*
 * Joins the server and its window behind the Module interface; showWindow belongs after a
 * successful listen, since it shows the server's address, port and pairing code.
 */
#include "remote/remotemodule.h"

#include "remote/remoteserver.h"
#include "remote/remotewindow.h"

namespace remote {

namespace {
class ServerModule final : public Module {
  public:
    explicit ServerModule(Console& console) : m_server(console) {}

    QString listen(const QString& address, quint16 port) override {
        return m_server.listen(QHostAddress(address), port);
    }
    void showWindow() override {
        // Assigning here destroys the window of an earlier call.
        m_window = std::make_unique<Window>();
        m_window->show(pageUrls(m_server.address(), m_server.port()), m_server.pairingCode());
    }
    void close() override {
        m_server.close();
        m_window.reset();
    }
    Server* server() override { return &m_server; }
    Window* window() override { return m_window.get(); }

  private:
    // Declared before m_window, so the server is destroyed after it.
    Server m_server;
    std::unique_ptr<Window> m_window;
};
} // namespace

std::unique_ptr<Module> createModule(Console& console) {
    return std::make_unique<ServerModule>(console);
}

} // namespace remote
