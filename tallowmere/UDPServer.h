#pragma once
// The "MO_I" socket: UDP on port 10000 (any address), broadcast allowed, non-blocking, read events
// served only outside modal runs. Each received datagram goes to the delegate.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class DefaultModeSocketSource;

class UDPServerDelegate {
 public:
  virtual ~UDPServerDelegate() = default;
  virtual void processDataFromAddress(const QByteArray& data, const QByteArray& address) = 0;
  virtual void AfxMessageBox(const QString& text) = 0;
};

class UDPServer : public QObject {
  Q_OBJECT
 public:
  ~UDPServer() override;

  // The server bound to bindAddressNet:bindPortHost, or null (the error number goes to *error).
  static std::unique_ptr<UDPServer> init(UDPServerDelegate* delegate, std::uint32_t bindAddressNet,
                                         std::uint16_t bindPortHost, int* error);

  int getSocket() const { return socket_; }
  std::uint16_t localPort() const;  // host order; tests bind to port 0
  void stop();

  // Reads one datagram and hands it on (the read event's handler).
  void _readData();

 private:
  explicit UDPServer(UDPServerDelegate* delegate);
  bool _initSocket(std::uint32_t bindAddressNet, std::uint16_t bindPortHost, int* error);

  UDPServerDelegate* _delegate;
  int socket_ = -1;
  std::unique_ptr<DefaultModeSocketSource> _cfSocket;
  std::vector<char> buffer_;
};

// The read callback: acts only for the server's own socket.
void SocketReadCallback(UDPServer* server, int socket);
