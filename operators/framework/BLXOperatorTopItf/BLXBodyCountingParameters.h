// BLXBodyCountingParameters: cell, order and segment counts passed to every
// operator beside its approximation and cell-restructuring parameters.
#pragma once

// Carries nine independent integers as a plain value: cell counts for dimensions 0 to 2, then
// order and segment limits, each as one general value and a U and V pair. The setters store what
// they are given without a range check and touch no other field, so SetMaxOrder(6) leaves
// GetMaxOrderU() and GetMaxOrderV() as they were.
class BLXBodyCountingParameters {
 public:
  int GetNumberCellsDim0() const { return numberCellsDim0_; }
  void SetNumberCellsDim0(int n) { numberCellsDim0_ = n; }
  int GetNumberCellsDim1() const { return numberCellsDim1_; }
  void SetNumberCellsDim1(int n) { numberCellsDim1_ = n; }
  int GetNumberCellsDim2() const { return numberCellsDim2_; }
  void SetNumberCellsDim2(int n) { numberCellsDim2_ = n; }
  int GetMaxOrder() const { return maxOrder_; }
  void SetMaxOrder(int n) { maxOrder_ = n; }
  int GetMaxOrderU() const { return maxOrderU_; }
  void SetMaxOrderU(int n) { maxOrderU_ = n; }
  int GetMaxOrderV() const { return maxOrderV_; }
  void SetMaxOrderV(int n) { maxOrderV_ = n; }
  int GetMaxSegment() const { return maxSegment_; }
  void SetMaxSegment(int n) { maxSegment_ = n; }
  int GetMaxSegmentU() const { return maxSegmentU_; }
  void SetMaxSegmentU(int n) { maxSegmentU_ = n; }
  int GetMaxSegmentV() const { return maxSegmentV_; }
  void SetMaxSegmentV(int n) { maxSegmentV_ = n; }

 private:
  // The zero initializers stand in for a constructor, so a default-constructed object reads 0
  // everywhere until set.
  int numberCellsDim0_ = 0;
  int numberCellsDim1_ = 0;
  int numberCellsDim2_ = 0;
  int maxOrder_ = 0;
  int maxOrderU_ = 0;
  int maxOrderV_ = 0;
  int maxSegment_ = 0;
  int maxSegmentU_ = 0;
  int maxSegmentV_ = 0;
};
