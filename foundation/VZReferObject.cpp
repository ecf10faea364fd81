#include "VZReferObject.h"

void registerReferMetaTypes()
{
    qRegisterMetaType<TVZVisitorRefer>("TVZVisitorRefer");
    qRegisterMetaType<TVZClerkRefer>("TVZClerkRefer");
    qRegisterMetaType<TVZClerkGroupRefer>("TVZClerkGroupRefer");
    qRegisterMetaType<TVZFrequentFileRefer>("TVZFrequentFileRefer");
    qRegisterMetaType<TVZFrequentFileGroupRefer>("TVZFrequentFileGroupRefer");
}
