// Program-wide state of the network subsystem: the one loaded travel matrix.
#pragma once

#include <memory>
#include <string_view>

#include "network/mtx_file.h"
#include "network/mtx_load.h"

struct NetState {
  std::unique_ptr<MatrixHandle> matrix;  // null when no matrix is loaded
  // What the load of the in-memory matrix left out of the network, for the screen that used it
  // to say once.
  MtxLeftOut left_out;
};

NetState& net_state();

// Makes `h` the loaded matrix, releasing the one before.
void mtx_set(std::unique_ptr<MatrixHandle> h);
// Releases the loaded matrix of either variant. 0, or -1 when closing its file failed.
int mtx_free();
// Opens the matrix file beside an environment (DOS path of the ".ENV" or the ".MTX"). 0 or -1.
int mtx_open_file(std::string_view dos_path);
// First use without a matrix: loads the open environment's network into an in-memory matrix
// and sets the in-memory flag of the environment header held in memory. Returns the status
// word: 0; 190 when the network has no node (the matrix then has no node either, so trips fail
// without loading again); 900 user break or another failure, and the handle stays null.
int mtx_load_network();
// Lets the environment open its matrix file when it is opened and release the matrix when it
// is closed.
void net_install_env_hooks();
