// The module's lifetime with its worker threads: DllCanUnloadNow answers S_FALSE while a worker
// runs, and a module unloaded by FreeLibrary takes its window class with it, so that a later
// load of the module (possibly at another address) finds no class whose procedure points into
// unmapped code.
#include <gtest/gtest.h>

#include "corvane/control/CorvaneIds.h"
#include "corvane/control/Module.h"
#include "corvane/control/WorkerThread.h"
#include "tests/corvane/control/OcxModule.h"
#include "tests/corvane/control/TestContainer.h"

namespace corvane::test {
namespace {

TEST(ModuleLifetime, RunningWorkersKeepTheModuleFromUnloading) {
  // This program links the control's code itself: its workers count in this program's module.
  for (int i = 0; i < 200 && !ModuleCanUnload(); ++i) Sleep(10);  // threads of earlier tests
  ASSERT_TRUE(ModuleCanUnload());
  WorkerThread worker(Receiver::Media);
  ASSERT_TRUE(worker.StartBody(THREAD_PRIORITY_NORMAL, [](WorkerQueue& queue) {
    // A body with a loop of its own: it sees the stop request between its waits.
    while (!queue.StopRequested()) {
      MSG msg;
      while (queue.Take(msg))
        if (msg.message == WM_QUIT) return;
      Sleep(5);
    }
  }));
  EXPECT_FALSE(ModuleCanUnload());
  EXPECT_TRUE(worker.StopAndJoin(2000));
  EXPECT_TRUE(ModuleCanUnload());
}

TEST(ModuleLifetime, UnloadingTheModuleUnregistersItsWindowClass) {
  OleInitialize(nullptr);
  const OcxExports ocx = LoadOcx();
  ASSERT_TRUE(ocx.Loaded());
  IClassFactory* factory = nullptr;
  ASSERT_EQ(ocx.getClassObject(kClsidCorvaneCtrl, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  {
    TestContainer container;
    ASSERT_EQ(container.CreateFrom(factory, kDiidDCorvaneEvents), S_OK);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    EXPECT_TRUE(GetClassInfoExW(ocx.module, L"CorvaneControlWindow", &wc));
    EXPECT_EQ(ocx.canUnload(), S_FALSE);
    container.Destroy();
  }
  factory->Release();
  EXPECT_EQ(ocx.canUnload(), S_OK);  // the window's workers have ended with it
  ASSERT_TRUE(FreeLibrary(ocx.module));
  EXPECT_EQ(GetModuleHandleW(OcxPath().c_str()), nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  EXPECT_FALSE(GetClassInfoExW(ocx.module, L"CorvaneControlWindow", &wc));
  OleUninitialize();
}

TEST(ModuleLifetime, AConnectionEnumeratorKeepsTheModuleLoaded) {
  // The host may hold the enumerator of the event connections after it let go of the control:
  // unloading the module then would leave the enumerator's code unmapped.
  OleInitialize(nullptr);
  const OcxExports ocx = LoadOcx();
  ASSERT_TRUE(ocx.Loaded());
  IClassFactory* factory = nullptr;
  ASSERT_EQ(ocx.getClassObject(kClsidCorvaneCtrl, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IConnectionPointContainer* points = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)), S_OK);
  factory->Release();
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(points->FindConnectionPoint(kDiidDCorvaneEvents, &point), S_OK);
  IEnumConnections* connections = nullptr;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  IEnumConnections* copy = nullptr;
  ASSERT_EQ(connections->Clone(&copy), S_OK);
  point->Release();
  points->Release();  // the control is gone; only the two enumerators are held

  EXPECT_EQ(ocx.canUnload(), S_FALSE);
  connections->Release();
  EXPECT_EQ(ocx.canUnload(), S_FALSE);  // the clone counts on its own
  CONNECTDATA data = {};
  ULONG fetched = 7;
  EXPECT_EQ(copy->Next(1, &data, &fetched), S_FALSE);  // still callable: no sink was connected
  EXPECT_EQ(fetched, 0u);
  copy->Release();
  EXPECT_EQ(ocx.canUnload(), S_OK);
  ASSERT_TRUE(FreeLibrary(ocx.module));
  OleUninitialize();
}

}  // namespace
}  // namespace corvane::test
