#pragma once
// The console as the remote console's server sees it: a press is the key's click through ConsoleKeys,
// and the state is read from the panel, the fare table and the tape at the moment it is asked for.

#include "remote/remotemodule.h"

class ConsoleKeys;
class DataIo;
class frmCtl;
class mdlM_Tape;

class RemoteConsole : public remote::Console {
  public:
    RemoteConsole(ConsoleKeys& keys, frmCtl& panel, DataIo& fares, mdlM_Tape& tape);
    bool press(const QString& key) override;
    remote::State state() override;
    bool inputHeld() override;
    void whenInputTaken(QObject* context, std::function<void()> run) override;

  private:
    ConsoleKeys& m_keys;
    frmCtl& m_panel;
    DataIo& m_fares;
    mdlM_Tape& m_tape;
};
